#include "backup_memory.h"

std::uint8_t gBackupMemory[0x10000];
BackupTap gBackupTap = nullptr;
