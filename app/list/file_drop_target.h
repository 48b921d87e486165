#pragma once

// Files and folders dropped on the input list from a file manager.

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QAbstractItemView;
class QMimeData;

namespace app {

// The local files and folders among the data's URLs, as paths in the
// file system's encoding, in the order given; other URLs are left out.
std::vector<std::string> DroppedPaths(const QMimeData& AData);

// Lets AView take drops of local files and folders: a drag is accepted only
// while AAccepting() holds, when it carries at least one local path and its
// source lets it be copied; a drop hands its paths to AOnDrop. A drop is
// always a copy, never a move, so that the file manager never removes what
// it dragged.
class FileDropTarget : public QObject {
  Q_OBJECT

 public:
  using TAccepting = std::function<bool()>;
  using TDropHandler = std::function<void(const std::vector<std::string>& APaths)>;

  // Owned by AView's viewport, whose events it watches.
  static FileDropTarget* Install(QAbstractItemView& AView, TAccepting AAccepting, TDropHandler AOnDrop);

  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  FileDropTarget(QObject* AParent, TAccepting AAccepting, TDropHandler AOnDrop);

  TAccepting accepting_;
  TDropHandler onDrop_;
};

}  // namespace app
