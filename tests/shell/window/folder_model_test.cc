// Dir1's folder model on real folders: what it lists, and how it follows
// changes.
#include "shell/window/folder_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "support/temp_folder.h"

using namespace zorella;
using zorella::test_support::TempFolder;

namespace {

QStringList Rows(const FolderModel& model, const QModelIndex& parent) {
  QStringList names;
  for (int row = 0; row < model.rowCount(parent); ++row) {
    names.push_back(model.index(row, 0, parent).data().toString());
  }
  return names;
}

}  // namespace

class FolderModelTest : public QObject {
  Q_OBJECT

 private slots:
  void ListsSubfoldersOnlyInNameOrder();
  void IndexWalksDownToAPath();
  void FollowsChangesRowByRow();
};

void FolderModelTest::ListsSubfoldersOnlyInNameOrder() {
  const TempFolder scratch("folder-model-");
  const QDir root(scratch.path());
  for (const char* name : {"beta", "Alpha", "gamma", ".hidden"})
    QVERIFY(QDir(root.path()).mkdir(name));
  QFile file(root.filePath(QStringLiteral("file.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  FolderModel model;
  const QModelIndex top = model.setRootPath(root.path());
  QCOMPARE(model.filePath(top), root.path());
  QVERIFY(model.hasChildren(top));  // not listed yet
  QVERIFY(model.canFetchMore(top));
  model.fetchMore(top);
  QCOMPARE(Rows(model, top), (QStringList{"Alpha", "beta", "gamma"}));
  const QModelIndex beta = model.index(1, 0, top);
  QCOMPARE(model.filePath(beta), root.filePath(QStringLiteral("beta")));
  model.fetchMore(beta);
  QVERIFY(!model.hasChildren(beta));  // listed and empty: no expander
}

void FolderModelTest::IndexWalksDownToAPath() {
  const TempFolder scratch("folder-model-");
  const QDir root(scratch.path());
  QVERIFY(QDir(root.path()).mkpath(QStringLiteral("a/b/c")));
  QVERIFY(QDir(root.path()).mkpath(QStringLiteral(".secret/d")));
  FolderModel model;
  const QModelIndex top = model.setRootPath(root.path());
  const QModelIndex c = model.index(root.filePath(QStringLiteral("a/b/c")));
  QVERIFY(c.isValid());
  QCOMPARE(model.filePath(c), root.filePath(QStringLiteral("a/b/c")));
  QCOMPARE(model.parent(model.parent(model.parent(c))), top);
  QCOMPARE(model.index(root.path()), top);
  QVERIFY(!model.index(root.filePath(QStringLiteral("a/missing"))).isValid());
  QVERIFY(!model.index(root.filePath(QStringLiteral(".secret/d"))).isValid());
  QVERIFY(!model.index(QStringLiteral("/somewhere/else")).isValid());
}

// A folder that comes, one that goes, a hidden one and a file: only the two
// rows that differ change, in place.
void FolderModelTest::FollowsChangesRowByRow() {
  const TempFolder scratch("folder-model-");
  const QDir root(scratch.path());
  for (const char* name : {"a", "c", "e"}) QVERIFY(QDir(root.path()).mkdir(name));
  FolderModel model;
  const QModelIndex top = model.setRootPath(root.path());
  model.fetchMore(top);
  QCOMPARE(Rows(model, top), (QStringList{"a", "c", "e"}));
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

  QVERIFY(QDir(root.path()).mkdir(QStringLiteral("d")));
  QVERIFY(QDir(root.path()).rmdir(QStringLiteral("c")));
  QVERIFY(QDir(root.path()).mkdir(QStringLiteral(".hidden")));
  QFile file(root.filePath(QStringLiteral("f.txt")));
  QVERIFY(file.open(QIODevice::WriteOnly));
  QTRY_COMPARE(Rows(model, top), (QStringList{"a", "d", "e"}));
  QCOMPARE(inserted.count(), 1);
  QCOMPARE(removed.count(), 1);
  QCOMPARE(reset.count(), 0);

  QVERIFY(QDir(root.path()).rmdir(QStringLiteral("e")));
  QVERIFY(QDir(root.path()).mkdir(QStringLiteral("0")));
  QTRY_COMPARE(Rows(model, top), (QStringList{"0", "a", "d"}));
}

QTEST_MAIN(FolderModelTest)
#include "folder_model_test.moc"
