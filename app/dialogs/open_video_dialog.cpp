/*
 * Builds the video open-file dialog. The type list becomes a "|" filter string, the filter string
 * becomes Qt name filters, and the dialog is created with those filters. SupportFileExtensions
 * reads the same list, so the files brought in from folders match the first filter's types.
 */
#include "app/dialogs/open_video_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "app/dialogs/video_types.h"

namespace app {

namespace {

void AppendPattern(std::string& APatterns, const char* AExtension) {
  // Adds ';' before every pattern except the first: "*.rm" becomes "*.rm;*.rmvb".
  if (!APatterns.empty()) APatterns += ';';
  APatterns += std::string("*.") + AExtension;
}

}  // namespace

std::string OpenVideoFilter() {
  std::string all;
  std::vector<std::pair<std::string, std::string>> groups;  // name, patterns; in first appearance
  for (const TVideoType& type : kVideoTypes) {
    AppendPattern(all, type.Extension);
    // A type with an empty group appears only in "Support files".
    if (*type.Group == '\0') continue;
    // A linear search over a vector keeps the groups in the order they first appear, which a map
    // would not.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == type.Group; });
    if (group == groups.end()) group = groups.insert(groups.end(), {type.Group, std::string()});
    AppendPattern(group->second, type.Extension);
  }
  // For example, "Support files|*.avi;*.rm|RM files (*.rm)|*.rm|All files (*.*)|*.*".
  std::string filter = "Support files|" + all + "|";
  for (const auto& [name, patterns] : groups) filter += name + " (" + patterns + ")|" + patterns + "|";
  return filter + "All files (*.*)|*.*";
}

QStringList NameFiltersOf(const QString& AFilter) {
  static const QRegularExpression kBracketed(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  const QStringList pieces = AFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Steps through text and pattern pairs; a trailing piece without a partner is dropped.
  for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
    QString text = pieces[i];
    const QString patterns = QString(pieces[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    const QRegularExpressionMatch bracketed = kBracketed.match(text);
    if (bracketed.hasMatch()) {
      // "RM files (*.rm;*.rmvb)" with the patterns "*.rm *.rmvb" becomes "RM files (*.rm *.rmvb)".
      // "Support files" has no brackets, so its patterns are appended instead.
      text.replace(bracketed.capturedStart(1), bracketed.capturedLength(1), patterns);
    } else {
      text += QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    filters << text;
  }
  return filters;
}

std::vector<std::string> SupportFileExtensions() {
  std::vector<std::string> extensions;
  for (const TVideoType& type : kVideoTypes) extensions.emplace_back(type.Extension);
  return extensions;
}

QFileDialog* MakeOpenVideoDialog(QWidget* AParent) {
  auto* dialog = new QFileDialog(AParent, QStringLiteral("Open video files"));
  dialog->setObjectName(QStringLiteral("OpenDialog"));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setSizeGripEnabled(true);
  const QStringList filters = NameFiltersOf(QString::fromStdString(OpenVideoFilter()));
  dialog->setNameFilters(filters);
  // value(0) gives an empty string if the list is empty.
  dialog->selectNameFilter(filters.value(0));
  dialog->selectFile(QString());
  return dialog;
}

}  // namespace app
