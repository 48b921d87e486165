/*
 * Lets a list view take files dropped from a file manager. Install turns drops on for the view and
 * its viewport and places a FileDropTarget, owned by the viewport, in front of the viewport's
 * events. The filter answers drag enter, drag move and drop alike: it accepts them as a copy only
 * while the accepting callback holds and the data carries a local path, and a drop then hands the
 * paths to the handler.
 */
#include "app/list/file_drop_target.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <utility>

namespace app {

std::vector<std::string> DroppedPaths(const QMimeData& AData) {
  std::vector<std::string> paths;
  for (const QUrl& url : AData.urls()) {
    // QFile::encodeName gives the path in the local file-name encoding, so a non-ASCII name
    // reaches the std::string as the bytes the file system uses.
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

FileDropTarget* FileDropTarget::Install(QAbstractItemView& AView, TAccepting AAccepting, TDropHandler AOnDrop) {
  QWidget* viewport = AView.viewport();
  // The view's own drop handling (moving items) stays off; this filter takes
  // the drops before it sees them.
  AView.setAcceptDrops(true);
  viewport->setAcceptDrops(true);
  auto* target = new FileDropTarget(viewport, std::move(AAccepting), std::move(AOnDrop));
  viewport->installEventFilter(target);
  return target;
}

FileDropTarget::FileDropTarget(QObject* AParent, TAccepting AAccepting, TDropHandler AOnDrop)
    : QObject(AParent), accepting_(std::move(AAccepting)), onDrop_(std::move(AOnDrop)) {}

bool FileDropTarget::eventFilter(QObject* AWatched, QEvent* AEvent) {
  const QEvent::Type type = AEvent->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
    return QObject::eventFilter(AWatched, AEvent);
  }
  auto* drop = static_cast<QDropEvent*>(AEvent);
  const QMimeData* data = drop->mimeData();
  // The filter returns true for all three event types, even when it ignores one, so the view's own
  // item-moving drop code never sees them. The test runs again at every DragMove, so a drag is
  // refused once accepting_() turns false.
  if (!data || !(drop->possibleActions() & Qt::CopyAction) || !accepting_() || DroppedPaths(*data).empty()) {
    drop->ignore();
    return true;
  }
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (type == QEvent::Drop && onDrop_) onDrop_(DroppedPaths(*data));
  return true;
}

}  // namespace app
