/*
 * Turns one pipe-separated filter string into what a QFileDialog understands, and builds the open
 * dialog from it. The same string feeds NameFiltersOf, whose result MakeOpenVideoDialog gives the
 * dialog, and SupportFileExtensions, which reads only the first pattern list. Editing the first
 * entry therefore changes both the dialog's default filter and the extension list.
 */
#include "app/open_video_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace app {

const char* const kOpenVideoFilter =
    "Support files|*.avi;*.mpg;*.mpeg;*.wmv;*.asf;*.avs;*.vob;*.dat;*.3gp;*.mp4;*.psp;*.rm;*.rmvb;*.smk;*.swf;*.nsv;"
    "*.mov;*.qt;*.mkv|"
    "RM files (*.rm;*.rmvb)|*.rm;*.rmvb|"
    "AVI files (*.avi)|*.avi|"
    "MPEG files (*.mpg;*.mpeg)|*.mpg;*.mpeg|"
    "WMV files (*.wmv;*.asf)|*.wmv;*.asf|"
    "Portable device files (*.3gp;*.mp4;*.avs;*.psp;*.mkv)|*.3gp;*.mp4;*.avs;*.psp;*.mkv|"
    "DVD VCD Files (*.vob;*.dat)|*.vob;*.dat|"
    "Quick Time Files (*.mov;*.qt)|*.mov;*.qt|"
    "All files (*.*)|*.*";

QStringList NameFiltersOf(const QString& AFilter) {
  static const QRegularExpression kBracketed(QStringLiteral("\\(([^()]*)\\)\\s*$"));
  const QStringList pieces = AFilter.split(QLatin1Char('|'));
  QStringList filters;
  // Pieces pair up as text then patterns. A trailing text with no patterns after it is dropped,
  // and an empty filter gives no entries.
  for (qsizetype i = 0; i + 1 < pieces.size(); i += 2) {
    QString text = pieces[i];
    const QString patterns = QString(pieces[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
    const QRegularExpressionMatch bracketed = kBracketed.match(text);
    if (bracketed.hasMatch()) {
      // Only the inner text of the bracket is swapped. For example, "RM files (*.rm;*.rmvb)" with
      // patterns "*.rm *.rmvb" becomes "RM files (*.rm *.rmvb)".
      text.replace(bracketed.capturedStart(1), bracketed.capturedLength(1), patterns);
    } else {
      text += QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    filters << text;
  }
  return filters;
}

std::vector<std::string> SupportFileExtensions() {
  const QStringList pieces = QString::fromLatin1(kOpenVideoFilter).split(QLatin1Char('|'));
  std::vector<std::string> extensions;
  // pieces.value(1) is the first pattern list. Empty parts from a doubled ";" are skipped, and
  // "*.avi" becomes "avi".
  for (const QString& pattern : pieces.value(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    extensions.push_back(QString(pattern).remove(QStringLiteral("*.")).toStdString());
  }
  return extensions;
}

QFileDialog* MakeOpenVideoDialog(QWidget* AParent) {
  auto* dialog = new QFileDialog(AParent, QStringLiteral("Open video files"));
  dialog->setObjectName(QStringLiteral("OpenDialog"));
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setSizeGripEnabled(true);
  const QStringList filters = NameFiltersOf(QString::fromLatin1(kOpenVideoFilter));
  dialog->setNameFilters(filters);
  // value(0) yields an empty string on an empty list instead of indexing past it; otherwise the
  // supported-files entry becomes the default selection.
  dialog->selectNameFilter(filters.value(0));
  dialog->selectFile(QString());
  return dialog;
}

}  // namespace app
