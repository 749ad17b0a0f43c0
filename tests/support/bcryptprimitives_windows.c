// Wine 8 has no bcryptprimitives.dll, and the Windows build of Claude Code
// imports one function from it, so the tests put this one beside its
// claude.exe. Windows itself always has the real library.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T size) {
  // BCryptGenRandom takes at most a ULONG at a time.
  while (size > 0) {
    ULONG chunk = size > 0x40000000u ? 0x40000000u : (ULONG)size;
    if (!BCRYPT_SUCCESS(BCryptGenRandom(NULL, data, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
      return FALSE;
    }
    data += chunk;
    size -= chunk;
  }
  return TRUE;
}
