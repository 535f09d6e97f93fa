#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "platform/file_search.h"

namespace zorella {

// The drive list Drive1. On Linux a drive is a mounted volume, named by its
// root path ("/", "/media/usb").
class DriveList {
 public:
  virtual ~DriveList() = default;

  // Root path of the selected drive.
  virtual std::string SelectedDrive() const = 0;
  // Selects the drive that holds `path` (a root or any full path; see
  // DriveOfPath). When the selection really changes, the list reports the
  // change (the window runs OutputNaming::Drive1_Change) before this returns;
  // when it stays the same, nothing is reported.
  virtual void SelectDriveOf(const std::string& path) = 0;
};

// The folder list Dir1.
class FolderList {
 public:
  virtual ~FolderList() = default;

  // The full path the list shows.
  virtual std::string Path() const = 0;
  // Shows `path`. False when the folder cannot be shown (missing, cannot be
  // listed): the list then keeps its path and reports nothing. When the path
  // really changes, the list reports the change (the window runs
  // OutputNaming::Dir1_Change) before this returns; the same path again
  // reports nothing.
  virtual bool SetPath(const std::string& path) = 0;
};

// The file list File1: the ordinary, not hidden files of a folder whose names
// match "*.GIF*" ignoring letter case (PictureFilesIn).
class FileList {
 public:
  virtual ~FileList() = default;

  // Lists `folder`, also when it is the folder already shown (so a file just
  // written appears).
  virtual void SetFolder(const std::string& folder) = 0;
  // The name (without folder) of the selected file; empty when none.
  virtual std::string SelectedName() const = 0;
};

// The path field Text3.
class PathField {
 public:
  virtual ~PathField() = default;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

// Whether a drive can be opened: on Linux the volume is ready and its root
// can be listed.
class DriveAccess {
 public:
  virtual ~DriveAccess() = default;
  virtual bool CanOpen(const std::string& drive_root) const = 0;
};

// QStorageInfo(root).isReady() and the root can be listed.
class QtDriveAccess final : public DriveAccess {
 public:
  bool CanOpen(const std::string& drive_root) const override;
};

// The naming state of the main window (output folder, proposed path, file
// number, clicked file) and the handlers of the three lists. The window owns
// one, forwards the lists' change and click signals to the handlers, and
// makes its lists report changes made by the program as well (see the list
// interfaces), so handlers run nested: Dir1_Change inside Drive1_Change and
// inside File1_Click. All references must outlive this object. Everything on
// the user-interface thread.
class OutputNaming {
 public:
  OutputNaming(DriveList& drives, FolderList& folders, FileList& files, PathField& path_field,
               const FileSearch& search, const DriveAccess& drive_access);

  // Start-up (the output folder restored from "put"): selects the folder's
  // drive, sets the folder list to it, points the file list at the folder
  // list's path and takes `folder` as the output folder. Does not propose a
  // name; the start-up calls NextFreeName afterwards.
  void RestoreOutputFolder(const std::string& folder);

  // Proposes the lowest free "Phone_" + n + ".GIF" in the output folder
  // (zorella::NextFreeName over the file search): sets the file number and
  // the proposed path and writes the proposed path into the path field.
  void NextFreeName();

  // The folder list's path changed: the file list, the path field and the
  // output folder follow it, then NextFreeName.
  void Dir1_Change();

  // The drive list's selection changed. A drive that cannot be opened
  // (DriveAccess) or that the folder list refuses changes nothing else and
  // shows no message: the folder list, file list, output folder and path
  // field stay, the drive list keeps the refused drive. Otherwise the folder
  // list moves to the drive's root (running Dir1_Change), and the file list,
  // path field, output folder and proposal follow the folder list again.
  void Drive1_Change();

  // A file of the file list was clicked: brings the drive list and the
  // folder list back to the output folder (each change runs its list's
  // handler, nested), points the file list at the folder list's path and
  // remembers output folder + "/" + the selected name as the clicked file.
  // The output folder and the selected name are those at the click.
  void File1_Click();

  // Points the file list at the folder list's path again, so that a file
  // just written is listed (the end of a run).
  void RefreshFileList();

  const std::string& output_folder() const { return output_folder_; }
  int file_number() const { return file_number_; }
  const std::string& proposed_path() const { return proposed_path_; }
  // Empty until the first click.
  const std::string& clicked_file() const { return clicked_file_; }

 private:
  DriveList& drives_;
  FolderList& folders_;
  FileList& files_;
  PathField& path_field_;
  const FileSearch& search_;
  const DriveAccess& drive_access_;

  std::string output_folder_;
  int file_number_ = 1;
  std::string proposed_path_;
  std::string clicked_file_;
};

// True when `file_name` matches "*.GIF*" ignoring letter case: it holds
// ".gif" anywhere (a.gif, b.GIF.bak).
bool MatchesPicturePattern(const QString& file_name);

// The names the file list shows for `folder`: ordinary, not hidden files
// matching MatchesPicturePattern, sorted ignoring letter case. Empty when the
// folder cannot be listed.
QStringList PictureFilesIn(const QString& folder);

// The drives of the drive list: the root paths of the mounted volumes
// (QStorageInfo::mountedVolumes), sorted, without duplicates; volumes that
// are not ready are listed too (choosing one is refused).
std::vector<std::string> MountedDrives();

// The drive among `drives` (root paths) that holds `path`: the longest root
// that is `path` itself or a parent of it. Empty when none is.
std::string DriveOfPath(const std::string& path, const std::vector<std::string>& drives);

}  // namespace zorella
