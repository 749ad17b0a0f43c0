#include <windows.h>
// windows.h first: wincred.h needs its types.
#include <wincred.h>

#include "base/win.hpp"
#include "credman/credman.hpp"

namespace yav::credman {

Result<std::optional<std::string>> read(const std::string& target) {
  PCREDENTIALW cred = nullptr;
  if (!CredReadW(win::widen(target).c_str(), CRED_TYPE_GENERIC, 0, &cred)) {
    const DWORD code = GetLastError();
    if (code == ERROR_NOT_FOUND) return {std::nullopt, {}};
    return {{}, win::sysError("CredReadW " + target, code)};
  }
  std::string blob(reinterpret_cast<const char*>(cred->CredentialBlob), cred->CredentialBlobSize);
  SecureZeroMemory(cred->CredentialBlob, cred->CredentialBlobSize);
  CredFree(cred);
  return {std::optional<std::string>(std::move(blob)), {}};
}

Error write(const Item& item, std::string_view blob) {
  std::wstring target = win::widen(item.target);
  std::wstring user = win::widen(item.user);
  std::string bytes(blob);
  CREDENTIALW cred{};
  cred.Type = CRED_TYPE_GENERIC;
  cred.TargetName = target.data();
  cred.UserName = user.data();
  // As Claude Code files its items: kept for the user on this machine and
  // carried with a roaming profile.
  cred.Persist = CRED_PERSIST_ENTERPRISE;
  cred.CredentialBlobSize = static_cast<DWORD>(bytes.size());
  cred.CredentialBlob = reinterpret_cast<LPBYTE>(bytes.data());
  const bool ok = CredWriteW(&cred, 0);
  const DWORD code = ok ? 0 : GetLastError();
  SecureZeroMemory(bytes.data(), bytes.size());
  return ok ? Error{} : win::sysError("CredWriteW " + item.target, code);
}

Error remove(const std::string& target) {
  if (CredDeleteW(win::widen(target).c_str(), CRED_TYPE_GENERIC, 0)) return {};
  const DWORD code = GetLastError();
  return code == ERROR_NOT_FOUND ? Error{} : win::sysError("CredDeleteW " + target, code);
}

}  // namespace yav::credman
