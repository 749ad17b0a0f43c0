#include "profile/store.hpp"
#include "base/stub.hpp"
// STUB: to be replaced.
namespace yav::profile {
std::string NotFoundError::message() const { return "no such profile " + Name; }
std::string InvalidNameError::message() const { return "invalid name " + Name; }
std::string AmbiguousNameError::message() const { return Input + " matches several profiles"; }
Error ValidateName(const std::string&) { return notYet("ValidateName"); }
Result<std::vector<Profile>> Store::List() const { return {{}, notYet("List")}; }
Result<claude::Session> Store::Load(const std::string&) const { return {{}, notYet("Load")}; }
Error Store::Save(const std::string&, const claude::Session&) const { return notYet("Save"); }
Error Store::Remove(const std::string&) const { return notYet("Remove"); }
Store::Found Store::FindByUUID(const std::string&) const { return {}; }
Result<std::string> Store::Resolve(const std::string&) const { return {{}, notYet("Resolve")}; }
Error Store::BackupOnce(const std::string&, const std::string&) const { return notYet("BackupOnce"); }
std::string Store::profilesDir() const { return root_ + "/profiles"; }
std::string Store::profileDir(const std::string& name) const { return profilesDir() + "/" + name; }
Store NewStore(std::string root) { return Store(std::move(root)); }
Result<Store> DefaultStore() { return {Store(""), notYet("DefaultStore")}; }
}
