#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace app {

// The filter of the open-file dialog for video files, as display text and
// pattern list pairs separated by "|", from the list of video types
// (app/dialogs/video_types.h): "Support files" with every type first, then one entry
// per group in the order the groups first appear in the list
// ("RM files (*.rm;*.rmvb)"), and "All files (*.*)" last.
std::string OpenVideoFilter();

// A "text|patterns|text|patterns..." filter as the dialog's name filters:
// each entry's display text with its patterns in brackets, blank-separated
// ("Support files (*.avi *.mpg ...)"); a text that already ends in a
// bracketed list ("RM files (*.rm;*.rmvb)") has that list replaced, so that
// what the dialog shows is what it filters by.
QStringList NameFiltersOf(const QString& AFilter);

// The extensions of the filter's first entry, every type of the list ("rm",
// "rmvb", ...), in the list's order: the files a folder dropped on the window
// or named on its command line brings in.
std::vector<std::string> SupportFileExtensions();

// The open-file dialog of ActionAddFile: title "Open video files", no file
// name, the video filter with its first entry selected, several existing
// files selectable, resizable. Owned by AParent.
QFileDialog* MakeOpenVideoDialog(QWidget* AParent);

}  // namespace app
