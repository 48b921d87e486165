#include "app/dialogs/folder_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include "app/dialogs/dialog_controls.h"

namespace app {
namespace {

QFileSystemModel* FolderModel(const QTreeView* tree) { return qobject_cast<QFileSystemModel*>(tree->model()); }

}  // namespace

QTreeView* MakeFolderTree(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* tree = MakeControl<QTreeView>(parent, name, left, top, width, height);
  auto* model = new QFileSystemModel(tree);  // owned by the tree
  model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model->setRootPath(QStringLiteral("/"));
  tree->setModel(model);
  // Only the folder names: size, type and date columns are hidden.
  for (int column = 1; column < model->columnCount(); ++column) tree->hideColumn(column);
  tree->setHeaderHidden(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SelectFolder(tree, QDir::homePath());
  return tree;
}

QString SelectedFolderPath(const QTreeView* tree) {
  const QFileSystemModel* model = FolderModel(tree);
  if (!model || !tree->selectionModel()) return {};
  const QModelIndexList selected = tree->selectionModel()->selectedRows();
  if (selected.isEmpty()) return {};
  // An entry that is no longer a folder on disk (removed since it was
  // listed) yields no path, as no selection does.
  const QString path = model->filePath(selected.first());
  if (!QFileInfo(path).isDir()) return {};
  return path;
}

bool SelectFolder(QTreeView* tree, const QString& path) {
  QFileSystemModel* model = FolderModel(tree);
  if (!model) return false;
  const QModelIndex folder = model->index(QDir::cleanPath(QDir(path).absolutePath()));
  if (!folder.isValid() || !model->isDir(folder)) return false;
  for (QModelIndex up = folder; up.isValid(); up = up.parent()) tree->expand(up);
  tree->setCurrentIndex(folder);
  tree->scrollTo(folder);
  return true;
}

}  // namespace app
