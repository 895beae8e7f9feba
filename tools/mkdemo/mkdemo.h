// The demo installation's generator: shared between the installation part (users, applications,
// captions, printers, drives) and the document part (document rows, page files, overlays,
// disks and jukeboxes). Everything is generated from fixed seeds, so tests can rely on it.
#pragma once

#include <filesystem>

namespace mkdemo {

// Where the demo installation lies on the host.
struct Layout {
    std::filesystem::path root;  // DIR given to scripts/make-demo
    // The host directory of a drive letter of the emulated PC: root / "drive_x".
    std::filesystem::path drive_dir(char letter) const;
    std::filesystem::path database() const { return root / "quorvane.db"; }
    // Where the multi-user copy of the database lies.
    std::filesystem::path multiuser_dir() const { return root / "multiuser"; }
    // Where the per-session drive L makes each running program's own directory.
    std::filesystem::path sessions_dir() const { return root / "sessions"; }
    // The disk OFFLINE0001, which waits beside the removable drive G until a user moves it in.
    std::filesystem::path offline_disk() const { return root / "OFFLINE0001"; }
};

// Drive letters of the demo installation.
// clang-format off
inline constexpr char kCurrentDrive = 'C';  // \QV\FRM with forms, help, PRN_CODE.SET; reports
inline constexpr char kOverlayDrive = 'D';  // \QV\FRM\*.FOV, named by QV_D
inline constexpr char kDisk1Drive   = 'E';  // optical disk "ARCHIVE0001"
inline constexpr char kDisk2Drive   = 'F';  // optical disk "ARCHIVE0002"
inline constexpr char kEmptyDrive   = 'G';  // a removable drive, empty: OFFLINE0001 can go in
inline constexpr char kJukeboxDrive = 'J';  // a jukebox: one directory per disk, named by label
inline constexpr char kSessionDrive = 'L';  // each program's own: the cache file of QV_CACHE
// clang-format on

// Adds the documents of all seven types: rows, page files on the disks, overlay files,
// od_catalog and jukebox rows. Runs connected to the demo database (sql::connect).
void add_demo_documents(const Layout& layout);

}  // namespace mkdemo
