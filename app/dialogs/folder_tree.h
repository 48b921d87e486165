#pragma once

#include <QString>

class QTreeView;
class QWidget;

namespace app {

// The shell folder tree of the batch-add dialog and the directory chooser: a
// tree of the file system's folders (no files) from "/" down, opened at the
// user's home folder, which starts selected. The tree owns its model.
QTreeView* MakeFolderTree(QWidget* parent, const char* name, int left, int top, int width, int height);

// Path of the folder selected in such a tree; empty when nothing is selected
// or the selected entry is not a folder on disk.
QString SelectedFolderPath(const QTreeView* tree);

// Selects a folder of the tree and opens the tree down to it; false when the
// path names no folder.
bool SelectFolder(QTreeView* tree, const QString& path);

}  // namespace app
