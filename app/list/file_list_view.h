#pragma once

// The rows of the input list (TfrmMain::ListViewFiles): column 0 the file's
// path, 1 the start text, 2 the duration text, 3 the row's progress bar
// (drawn by app::ProgressDelegate from the position and text kept in the
// row). A row also carries the outcome of its last conversion as a mark.

#include <QString>
#include <cstdint>

class QTableWidget;

namespace app {

constexpr int kFileColumn = 0;
constexpr int kEndColumn = 2;
constexpr int kProgressColumn = 3;

// How the row's last conversion ended; None before the first and while a run
// goes. Damaged: done, from an input with damage the decoders repaired or a
// copy kept; Skipped: left out by the user's choice (its output exists);
// NotStarted: the run was stopped before the file's turn came.
enum class TRowOutcome { None, Done, Failed, Stopped, Skipped, NotStarted, Damaged };

// Appends a row with its bar at 0; returns its index.
int AppendFileRow(QTableWidget& AList, const QString& APath, const QString& AStartText, const QString& AEndText);
// Exchanges two rows whole: texts, bar position and outcome mark.
void SwapFileRows(QTableWidget& AList, int ARow1, int ARow2);
QString RowText(const QTableWidget& AList, int ARow, int AColumn);
// The selected row, or -1.
int SelectedRow(const QTableWidget& AList);
void SelectRow(QTableWidget& AList, int ARow);

// The bar position, 0..100.
int RowProgress(const QTableWidget& AList, int ARow);
void SetRowProgress(QTableWidget& AList, int ARow, int APercent);
// The text on the bar: a running task's time left, an ended one's outcome.
QString RowProgressText(const QTableWidget& AList, int ARow);
void SetRowProgressText(QTableWidget& AList, int ARow, const QString& AText);

// The mark: an icon before the file name, and the reason (a failure's text,
// where a done file was saved) in the tool tips of the row's file cell
// (after the full path) and progress cell, each followed by the row's
// picture note.
void SetRowOutcome(QTableWidget& AList, int ARow, TRowOutcome AOutcome, const QString& AReason = QString());
// What the run decided for the row's picture (size, rate, colours), shown
// in the tool tip of its progress cell.
void SetRowPictureNote(QTableWidget& AList, int ARow, const QString& ANote);
QString RowPictureNote(const QTableWidget& AList, int ARow);
TRowOutcome RowOutcome(const QTableWidget& AList, int ARow);
QString RowOutcomeReason(const QTableWidget& AList, int ARow);
// The file the row's last conversion wrote (a done file, or the part of a
// stopped one that was kept); empty when there is none.
void SetRowOutput(QTableWidget& AList, int ARow, const QString& APath);
QString RowOutput(const QTableWidget& AList, int ARow);
// Clears every row's mark, output and bar text.
void ClearRowOutcomes(QTableWidget& AList);

// The id that names a row while it is probed (app/list/row_prober.h); it
// travels with the row when rows move. 0 for a row without one.
void SetRowId(QTableWidget& AList, int ARow, uint64_t AId);
uint64_t RowId(const QTableWidget& AList, int ARow);
// The row with id AId, or -1 when it is gone.
int RowOfId(const QTableWidget& AList, uint64_t AId);
// Why the row's file cannot be converted, found when it was added: shown
// in its end-time cell (with a warning icon) and in the tool tips of its
// file and end-time cells. Runs leave it; an empty reason clears it.
void SetRowUnconvertible(QTableWidget& AList, int ARow, const QString& AReason);
QString RowUnconvertible(const QTableWidget& AList, int ARow);

}  // namespace app
