// An output path through every check, then folder creation and its undoing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "conditions/cond_dlg.h"
#include "conditions/path_checks.h"
#include "tests/fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzHost host;
  const std::string path(reinterpret_cast<const char*>(data), size);
  std::string withSlash = path;
  AddTrailingBackslash(withSlash, kPathCapacity);
  std::string folder = path;
  ReduceToFolder(folder);
  IsExistingFolder(path);
  FolderPartOf(path);
  FileNamePartOf(path);
  DrivePartOf(path);
  AfterDrivePartOf(path);
  CheckPathCharacters(path);
  CheckOutputDrive(path);
  if (!path.empty()) IsUsableDrive(path[0], 6);
  const auto before = host.env.Entries();
  if (CreateFolderTree(folder)) {
    // Everything this run created goes again, down to the drive: no
    // folder or file is left.
    const std::string root = "C:\\";
    RemoveCreatedFolders(folder, &root);
  }
  if (host.env.Entries() != before) __builtin_trap();

  // The dialog's own sequence, every question answered yes: an accepted
  // path on the drive that exists ends the dialog with its folder in place
  // (a missing drive is met when the document is opened).
  host.ui.answer = platform::IDYES;
  ClCondDlg dlg(0);
  dlg.m_outputPath = path;
  dlg.ValidateOutputPath();
  const std::string folderPart = FolderPartOf(path);
  const bool onDriveC = folderPart.size() >= 2 && (folderPart[0] == 'C' || folderPart[0] == 'c') &&
                        folderPart[1] == ':';
  if (dlg.IsEnded() && dlg.Result() == 1002 && onDriveC && !host.env.IsDirectory(folderPart)) {
    __builtin_trap();
  }
  return 0;
}
