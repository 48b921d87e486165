#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QFileDialog;
class QWidget;

namespace app {

// The filter of the open-file dialog for video files, as display text and
// pattern list pairs separated by "|": nine entries, supported files first.
extern const char* const kOpenVideoFilter;

// A "text|patterns|text|patterns..." filter as the dialog's name filters:
// each entry's display text with its patterns in brackets, blank-separated
// ("Support files (*.avi *.mpg ...)"); a text that already ends in a
// bracketed list ("RM files (*.rm;*.rmvb)") has that list replaced, so that
// what the dialog shows is what it filters by.
QStringList NameFiltersOf(const QString& AFilter);

// The extensions of the filter's first entry, the supported files ("avi",
// "mpg", ...), in the filter's order.
std::vector<std::string> SupportFileExtensions();

// The open-file dialog of ActionAddFile: title "Open video files", no file
// name, the video filter with its first entry selected, several existing
// files selectable, resizable. Owned by AParent.
QFileDialog* MakeOpenVideoDialog(QWidget* AParent);

}  // namespace app
