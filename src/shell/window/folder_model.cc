#include "shell/window/folder_model.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QSet>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace zorella {
namespace {

// The subfolders of `path`, hidden ones left out, in the order shown.
QStringList SubfolderNames(const QString& path) {
  // The directory entries' own types tell folders from files; no entry is
  // looked at further (a link to a folder is followed, as the listing must).
  QStringList names;
  for (QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot); it.hasNext();) {
    it.next();
    names.push_back(it.fileName());
  }
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  });
  return names;
}

}  // namespace

struct FolderModel::Node {
  QString name;
  QString path;
  Node* parent = nullptr;
  std::vector<std::unique_ptr<Node>> children;
  bool listed = false;

  int Row() const {
    if (parent == nullptr) return 0;
    for (std::size_t i = 0; i < parent->children.size(); ++i) {
      if (parent->children[i].get() == this) return static_cast<int>(i);
    }
    return 0;
  }
};

FolderModel::FolderModel(QObject* parent)
    : QAbstractItemModel(parent), top_(std::make_unique<Node>()) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
    folder_icon_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  }
  relist_timer_.setSingleShot(true);
  relist_timer_.setInterval(kRelistInterval);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
    changed_.insert(path);
    if (!relist_timer_.isActive()) relist_timer_.start();
  });
  connect(&relist_timer_, &QTimer::timeout, this, [this] {
    const QSet<QString> changed = std::exchange(changed_, {});
    for (const QString& path : changed) Relist(path);
  });
}

FolderModel::~FolderModel() = default;

QModelIndex FolderModel::setRootPath(const QString& root) {
  const QString clean = QDir::cleanPath(root);
  if (!top_->children.empty() && top_->children.front()->path == clean) {
    return IndexOf(top_->children.front().get());
  }
  beginResetModel();
  changed_.clear();
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  top_->children.clear();
  auto node = std::make_unique<Node>();
  node->name = clean;
  node->path = clean;
  node->parent = top_.get();
  top_->children.push_back(std::move(node));
  top_->listed = true;
  endResetModel();
  return IndexOf(top_->children.front().get());
}

QModelIndex FolderModel::index(const QString& path) {
  if (top_->children.empty()) return {};
  Node* node = top_->children.front().get();
  const QString clean = QDir::cleanPath(path);
  if (clean == node->path) return IndexOf(node);
  const QString prefix = node->path.endsWith(QLatin1Char('/')) ? node->path : node->path + '/';
  if (!clean.startsWith(prefix)) return {};
  for (const QString& name : clean.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!node->listed) List(node);
    const auto found =
        std::find_if(node->children.begin(), node->children.end(),
                     [&](const std::unique_ptr<Node>& child) { return child->name == name; });
    if (found == node->children.end()) return {};
    node = found->get();
  }
  return IndexOf(node);
}

QString FolderModel::filePath(const QModelIndex& index) const {
  const Node* node = NodeOf(index);
  return node != nullptr ? node->path : QString();
}

FolderModel::Node* FolderModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderModel::IndexOf(const Node* node) const {
  if (node == nullptr || node == top_.get()) return {};
  return createIndex(node->Row(), 0, const_cast<Node*>(node));
}

QModelIndex FolderModel::index(int row, int column, const QModelIndex& parent) const {
  const Node* node = parent.isValid() ? NodeOf(parent) : top_.get();
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex FolderModel::parent(const QModelIndex& child) const {
  const Node* node = NodeOf(child);
  return node != nullptr ? IndexOf(node->parent) : QModelIndex();
}

int FolderModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  const Node* node = parent.isValid() ? NodeOf(parent) : top_.get();
  return static_cast<int>(node->children.size());
}

int FolderModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderModel::data(const QModelIndex& index, int role) const {
  const Node* node = NodeOf(index);
  if (node == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return node->name;
    case Qt::DecorationRole:
      return folder_icon_;
    default:
      return {};
  }
}

bool FolderModel::hasChildren(const QModelIndex& parent) const {
  const Node* node = parent.isValid() ? NodeOf(parent) : top_.get();
  // A folder not listed yet may have subfolders; finding out would list it.
  return !node->listed || !node->children.empty();
}

bool FolderModel::canFetchMore(const QModelIndex& parent) const {
  const Node* node = NodeOf(parent);
  return node != nullptr && !node->listed;
}

void FolderModel::fetchMore(const QModelIndex& parent) {
  if (Node* node = NodeOf(parent); node != nullptr && !node->listed) List(node);
}

void FolderModel::List(Node* node) {
  const QStringList names = SubfolderNames(node->path);
  node->listed = true;
  if (!names.isEmpty()) {
    beginInsertRows(IndexOf(node), 0, static_cast<int>(names.size()) - 1);
    for (const QString& name : names) {
      auto child = std::make_unique<Node>();
      child->name = name;
      child->path = QDir(node->path).filePath(name);
      child->parent = node;
      node->children.push_back(std::move(child));
    }
    endInsertRows();
  } else {
    // The expander goes away now that the folder is known to be empty.
    const QModelIndex index = IndexOf(node);
    if (index.isValid()) emit dataChanged(index, index);
  }
  watcher_.addPath(node->path);
}

void FolderModel::Relist(const QString& path) {
  Node* node = top_.get();
  for (Node* candidate = top_->children.empty() ? nullptr : top_->children.front().get();
       candidate != nullptr;) {
    if (candidate->path == path) {
      node = candidate;
      break;
    }
    const QString prefix =
        candidate->path.endsWith(QLatin1Char('/')) ? candidate->path : candidate->path + '/';
    if (!path.startsWith(prefix)) return;
    const QString name = path.mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
    const auto found =
        std::find_if(candidate->children.begin(), candidate->children.end(),
                     [&](const std::unique_ptr<Node>& child) { return child->name == name; });
    candidate = found != candidate->children.end() ? found->get() : nullptr;
  }
  if (node == top_.get() || !node->listed) return;

  const QStringList names = SubfolderNames(path);
  const QSet<QString> present(names.begin(), names.end());
  const QModelIndex parent = IndexOf(node);
  // Both lists are in the shown order: walk them together, removing the rows
  // that went and inserting the names that came.
  std::size_t row = 0;
  for (const QString& name : names) {
    while (row < node->children.size() && node->children[row]->name != name &&
           !present.contains(node->children[row]->name)) {
      beginRemoveRows(parent, static_cast<int>(row), static_cast<int>(row));
      Unwatch(node->children[row].get());
      node->children.erase(node->children.begin() + static_cast<std::ptrdiff_t>(row));
      endRemoveRows();
    }
    if (row < node->children.size() && node->children[row]->name == name) {
      ++row;
      continue;
    }
    beginInsertRows(parent, static_cast<int>(row), static_cast<int>(row));
    auto child = std::make_unique<Node>();
    child->name = name;
    child->path = QDir(node->path).filePath(name);
    child->parent = node;
    node->children.insert(node->children.begin() + static_cast<std::ptrdiff_t>(row),
                          std::move(child));
    endInsertRows();
    ++row;
  }
  if (row < node->children.size()) {
    beginRemoveRows(parent, static_cast<int>(row), static_cast<int>(node->children.size()) - 1);
    for (std::size_t i = row; i < node->children.size(); ++i) Unwatch(node->children[i].get());
    node->children.erase(node->children.begin() + static_cast<std::ptrdiff_t>(row),
                         node->children.end());
    endRemoveRows();
  }
}

void FolderModel::Unwatch(Node* node) {
  if (node->listed) watcher_.removePath(node->path);
  for (const std::unique_ptr<Node>& child : node->children) Unwatch(child.get());
}

}  // namespace zorella
