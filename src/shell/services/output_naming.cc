#include "shell/services/output_naming.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

#include "platform/next_free_name.h"

#ifndef _WIN32
#include <dirent.h>
#endif

namespace zorella {
namespace {

bool CanListFolder(const std::string& folder) {
#ifdef _WIN32
  return QFileInfo(QString::fromStdString(folder)).isReadable();
#else
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  ::closedir(dir);
  return true;
#endif
}

// `root` is `path` or one of its parents.
bool IsUnder(const std::string& path, const std::string& root) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  if (path.size() == root.size()) return true;
  const char last = root.back();
  return last == '/' || last == '\\' || path[root.size()] == '/' || path[root.size()] == '\\';
}

}  // namespace

bool QtDriveAccess::CanOpen(const std::string& drive_root) const {
  if (drive_root.empty()) return false;
  // Inside a chroot or a container the mount table may not know the
  // volume at all (then QStorageInfo is invalid); listing its root decides.
  const QStorageInfo volume(QString::fromStdString(drive_root));
  if (volume.isValid() && !volume.isReady()) return false;
  return CanListFolder(drive_root);
}

OutputNaming::OutputNaming(DriveList& drives, FolderList& folders, FileList& files,
                           PathField& path_field, const FileSearch& search,
                           const DriveAccess& drive_access)
    : drives_(drives),
      folders_(folders),
      files_(files),
      path_field_(path_field),
      search_(search),
      drive_access_(drive_access) {}

void OutputNaming::RestoreOutputFolder(const std::string& folder) {
  drives_.SelectDriveOf(folder);
  folders_.SetPath(folder);
  files_.SetFolder(folders_.Path());
  output_folder_ = folder;
}

void OutputNaming::NextFreeName() {
  const NameProposal proposal = zorella::NextFreeName(output_folder_, search_);
  file_number_ = proposal.number;
  proposed_path_ = proposal.path;
  path_field_.SetText(proposed_path_);
}

void OutputNaming::Dir1_Change() {
  const std::string path = folders_.Path();
  files_.SetFolder(path);
  path_field_.SetText(path);
  output_folder_ = path;
  NextFreeName();
}

void OutputNaming::Drive1_Change() {
  const std::string drive = drives_.SelectedDrive();
  // A drive without medium or that cannot be listed leaves everything but the
  // drive list as it was, without a message.
  if (!drive_access_.CanOpen(drive) || !folders_.SetPath(drive)) return;
  const std::string path = folders_.Path();
  files_.SetFolder(path);
  path_field_.SetText(path);
  output_folder_ = path;
  NextFreeName();
}

void OutputNaming::File1_Click() {
  // The nested handlers below may move the output folder (to the drive's
  // root) and relisting may drop the selection; the click is about the
  // folder and file shown when it came.
  const std::string folder = output_folder_;
  const std::string name = files_.SelectedName();
  drives_.SelectDriveOf(folder);
  folders_.SetPath(folder);
  files_.SetFolder(folders_.Path());
  clicked_file_ = JoinPath(folder, name);
}

void OutputNaming::RefreshFileList() { files_.SetFolder(folders_.Path()); }

bool MatchesPicturePattern(const QString& file_name) {
  return file_name.contains(QLatin1String(".gif"), Qt::CaseInsensitive);
}

QStringList PictureFilesIn(const QString& folder) {
  QDir dir(folder);
  QStringList names;
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase)) {
    if (MatchesPicturePattern(name)) names.push_back(name);
  }
  return names;
}

std::vector<std::string> MountedDrives() {
  std::vector<std::string> drives;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid()) continue;
    drives.push_back(QDir::toNativeSeparators(volume.rootPath()).toStdString());
  }
#ifndef _WIN32
  // Every path lies under the root, even where the mount table does not
  // list it (a chroot, some containers).
  drives.push_back("/");
#endif
  std::sort(drives.begin(), drives.end());
  drives.erase(std::unique(drives.begin(), drives.end()), drives.end());
  return drives;
}

std::string DriveOfPath(const std::string& path, const std::vector<std::string>& drives) {
  std::string best;
  for (const std::string& drive : drives) {
    if (drive.size() > best.size() && IsUnder(path, drive)) best = drive;
  }
  return best;
}

}  // namespace zorella
