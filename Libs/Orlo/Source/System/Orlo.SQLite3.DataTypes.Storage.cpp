/*
 * Keeps one options object, built on first use; resetting assigns into it, so references already
 * handed out stay valid.
 */
#include "Orlo.SQLite3.DataTypes.Storage.h"

TStorageOptions &StorageOptions() {
  static TStorageOptions Options;
  return Options;
}

void InitializeStorageOptions() { StorageOptions() = TStorageOptions(); }
