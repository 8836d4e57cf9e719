// An output path through every check, then folder creation and its undoing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conditions/cond_dlg.h"
#include "conditions/path_checks.h"
#include "tests/fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzHost host;
  // Paths reach the checks as C strings: nothing past a zero byte.
  std::string path(reinterpret_cast<const char*>(data), size);
  path.resize(path.find('\0') == std::string::npos ? path.size() : path.find('\0'));
  std::string withSlash = path;
  AddTrailingBackslash(withSlash, kPathCapacity);
  std::string folder = path;
  ReduceToFolder(folder);
  IsExistingFolder(host.env, path);
  FolderPartOf(path);
  FileNamePartOf(path);
  DrivePartOf(path);
  AfterDrivePartOf(path);
  CheckPathCharacters(path);
  CheckOutputDrive(host.env, path);
  if (!path.empty()) IsUsableDrive(host.env, path[0], 6);
  // A tree on the drive that exists is either wholly there or, on failure,
  // rolled back: nothing of it is left (a root that names no drive counts as
  // there; the checks before refuse it; the in-memory host has no shares). No folder can be made
  // under the file C:\\F, so deeper paths under it fail part way.
  host.env.PutFile("C:\\F", "x");
  const auto before = host.env.Entries();
  // Levels named "." or ".." are left out: the rollback walks the levels as
  // written, and the host resolves them (noted in README).
  const bool treeOnC = folder.size() >= 3 && (folder[0] == 'C' || folder[0] == 'c') &&
                       folder.compare(1, 2, ":\\") == 0 && folder.find("\\.") == std::string::npos;
  if (CreateFolderTree(host.env, folder)) {
    if (treeOnC && !IsExistingFolder(host.env, folder)) __builtin_trap();
  } else if (treeOnC && host.env.Entries() != before) {
    __builtin_trap();
  }
  RemoveCreatedFolders(host.env, folder, nullptr);

  // The dialog's own sequence, every question answered yes: an accepted
  // path on the drive that exists ends the dialog with its folder in place
  // (a missing drive is met when the document is opened).
  host.ui.answer = platform::IDYES;
  ClCondDlg dlg(0, host.env, host.ui, host.journal);
  dlg.m_outputPath = path;
  dlg.ValidateOutputPath();
  const std::string folderPart = FolderPartOf(path);
  const bool onDriveC = folderPart.size() >= 2 && (folderPart[0] == 'C' || folderPart[0] == 'c') &&
                        folderPart[1] == ':';
  if (dlg.IsEnded() && dlg.Result() == 1002 && onDriveC && !host.env.Access(folderPart, 0)) {
    __builtin_trap();
  }
  return 0;
}
