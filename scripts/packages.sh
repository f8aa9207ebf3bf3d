#!/usr/bin/env bash
# The one list of Debian packages the project needs to build, run and test. Sourced by the other scripts.
TM_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libqscintilla2-qt6-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsqlite3-0 libsqlite3-dev
  clang libclang-rt-14-dev
  libsqlcipher0 sqlcipher sqlite3
  libssl-dev openssl
  xvfb xauth x11-utils
  qt6-image-formats-plugins libqt6svg6 breeze-icon-theme tango-icon-theme
  libuchardet-dev libdw-dev
  xdg-utils shared-mime-info
)
