#pragma once

#include <QAbstractItemModel>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

namespace zorella {

// The folders of Dir1: a one-column tree of the folders under one root
// folder (a drive root), hidden folders left out, sorted by name.
//
// A folder's subfolders are listed the first time they are asked for (the
// view expanding it, or index(path) walking down to a path), and from then on
// its folder is watched: a change reported for it lists it once more, at
// most kRelistInterval after the change, and inserts or removes only the rows
// that differ. Changes that come faster than that (a busy /tmp or Downloads)
// share one listing. Nothing else is read: no
// file, no icon, no type, no size, and no folder nobody has listed. Every
// folder shows the style's folder icon.
//
// Everything on the user-interface thread.
class FolderModel final : public QAbstractItemModel {
  Q_OBJECT
 public:
  static constexpr int kRelistInterval = 250;  // milliseconds

  explicit FolderModel(QObject* parent = nullptr);
  ~FolderModel() override;

  // Shows the tree under `root` (dropping any other tree) and returns the
  // root folder's index, whose children are the root's subfolders.
  QModelIndex setRootPath(const QString& root);

  // The index of the folder at `path`, listing the folders on the way to it;
  // invalid when `path` is not under the root or is not listed (missing,
  // hidden).
  QModelIndex index(const QString& path);
  using QAbstractItemModel::index;

  // The full path of the folder at `index`; empty for an invalid index.
  QString filePath(const QModelIndex& index) const;

  // QAbstractItemModel.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  struct Node;

  Node* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const Node* node) const;
  // Lists `node`'s subfolders for the first time and starts watching it.
  void List(Node* node);
  // Lists a watched folder again after a change.
  void Relist(const QString& path);
  void Unwatch(Node* node);

  std::unique_ptr<Node> top_;  // holds the root folder as its only child
  QFileSystemWatcher watcher_;
  QSet<QString> changed_;  // watched folders that changed since the last listing
  QTimer relist_timer_;
  QIcon folder_icon_;
};

}  // namespace zorella
