// The Vietnamese catalog, every key with its text.
#include "cli/messages.hpp"

namespace yav::cli {

constexpr Catalog messagesVI = makeCatalog({
    {msgNone, ""},
    {msgTitle, "yav - chuyển Claude Code (CLI và VS Code) giữa các tài khoản đã lưu"},
    {msgUsage, "CÁCH DÙNG"},
    {msgAliases, "BÍ DANH"},
    {msgDescription, "MÔ TẢ"},
    {msgFlags, "TÙY CHỌN"},
    {msgExamples, "VÍ DỤ"},
    {msgUsageMenu, "Mở menu chọn tài khoản"},
    {msgUsageSwitch, "Chuyển sang một tài khoản đã lưu"},
    {msgUsageCommand, "Chạy một lệnh"},
    {msgFlagHelp, "Xem hướng dẫn"},
    {msgFlagVersion, "Xem phiên bản"},
    {msgExampleMenu, "Chọn tài khoản từ menu"},
    {msgExampleSwitch, "Chuyển sang alice@example.com"},
    {msgExampleLogin, "Đăng nhập và lưu tài khoản mới"},
    {msgExampleList, "Xem các tài khoản đã lưu"},
    {msgExampleLang, "Hiển thị yav bằng tiếng Anh"},
    {msgHelpFooter, "Xem chi tiết từng lệnh: 'yav help <lệnh>' hoặc 'yav <lệnh> --help'."},
    {msgSectionAccount, "LỆNH TÀI KHOẢN"},
    {msgSectionAuth, "LỆNH ĐĂNG NHẬP"},
    {msgSectionSetup, "LỆNH CÀI ĐẶT"},
    {msgSectionOther, "LỆNH KHÁC"},
    {msgArgName, "tên"},
    {msgArgEmail, "email"},
    {msgArgCommand, "lệnh"},
    {msgArgArgument, "tham số"},
    {msgArgLang, "en|vi|auto"},
    {msgUseShort, "Chuyển sang tài khoản đã lưu"},
    {msgUseLong,
     "Lưu token mới nhất của tài khoản đang dùng về profile của nó, rồi cho Claude Code dùng "
     "profile được chọn.\nCó thể gõ thẳng 'yav <tên>', và chỉ cần phần đầu tên nếu không trùng "
     "profile khác (không phân biệt hoa/thường).\nCác session Claude Code đang chạy sẽ dùng tài "
     "khoản mới từ tin nhắn kế tiếp."},
    {msgUseExFull, "Gõ đủ tên"},
    {msgUseExPrefix, "Gõ tắt bằng phần đầu tên"},
    {msgListShort, "Liệt kê tài khoản đã lưu"},
    {msgListLong,
     "Hiện bảng tài khoản đã lưu: tên profile, email, gói và ngày đăng nhập hết hạn. Dấu * là tài "
     "khoản đang dùng.\n--json in cùng nội dung thành một tài liệu JSON cho script (xem README); "
     "--names chỉ in tên profile, mỗi dòng một tên."},
    {msgCurrentShort, "Hiện tài khoản đang dùng"},
    {msgCurrentLong,
     "In tên profile, email và gói của tài khoản Claude Code đang đăng nhập.\n--json in chúng "
     "thành một tài liệu JSON cho script, {\"loggedIn\": false} khi chưa đăng nhập."},
    {msgAddShort, "Lưu tài khoản đang đăng nhập thành profile"},
    {msgAddLong,
     "Lưu tài khoản Claude Code đang đăng nhập. Không nhập tên thì dùng email làm tên profile."},
    {msgAddExEmail, "Tên profile = email"},
    {msgAddExCustom, "Tự đặt tên profile"},
    {msgRemoveShort, "Xóa tài khoản đã lưu"},
    {msgRemoveLong,
     "Xóa profile đã lưu (có hỏi xác nhận). Tài khoản đang đăng nhập trong Claude Code không bị "
     "ảnh "
     "hưởng."},
    {msgLoginShort, "Đăng nhập tài khoản mới và tự lưu"},
    {msgLoginLong,
     "Lưu tài khoản đang dùng, chạy 'claude auth login' (mở trình duyệt, điền sẵn email), rồi lưu "
     "tài khoản mới thành profile đặt tên theo email.\nKiểm tra đúng tài khoản trên trình duyệt "
     "trước khi bấm Authorize. Nếu claude.ai đang đăng nhập tài khoản khác, hãy mở link trong cửa "
     "sổ ẩn danh."},
    {msgLogoutShort, "Đăng xuất tài khoản đang dùng và xóa profile của nó"},
    {msgLogoutLong,
     "Chạy 'claude auth logout', rồi xóa profile của tài khoản đó, vì đăng xuất có thể thu hồi "
     "token đã lưu.\nKhông cần dùng lệnh này để đổi tài khoản; hãy dùng 'yav <tên>' hoặc 'yav "
     "login'."},
    {msgInstallShort, "Cài yav cho người dùng hiện tại"},
    {msgInstallLong,
     "Chép yav vào thư mục riêng của người dùng (%LOCALAPPDATA%\\Programs\\yav trên Windows, "
     "~/.local/bin trên Linux) và thêm vào PATH. Không cần quyền quản trị.\nNhấp đúp yav.exe cũng "
     "làm việc này. Chạy lại để cập nhật bản đã cài."},
    {msgUninstallShort, "Gỡ yav khỏi máy này"},
    {msgUninstallLong,
     "Gỡ yav khỏi PATH và xóa bản đã cài. Các tài khoản đã lưu trong ~/.yavhome vẫn được giữ;\nxóa "
     "thư mục đó nếu muốn xóa cả chúng."},
    {msgLangShort, "Xem hoặc đổi ngôn ngữ hiển thị"},
    {msgLangLong,
     "Không có tham số: hiện ngôn ngữ đang dùng và nguồn của nó.\n'vi' hoặc 'en' lưu lựa chọn của "
     "bạn; 'auto' quay lại theo ngôn ngữ hệ thống.\nBiến môi trường YAV_LANG (en hoặc vi) được ưu "
     "tiên hơn lựa chọn đã lưu."},
    {msgLangExShow, "Xem ngôn ngữ đang dùng"},
    {msgLangExVi, "Chuyển sang tiếng Việt"},
    {msgLangExEn, "Chuyển sang tiếng Anh"},
    {msgLangExAuto, "Theo ngôn ngữ hệ thống"},
    {msgHelpShort, "Xem hướng dẫn chung hoặc của một lệnh"},
    {msgHelpLong,
     "Không có tên lệnh: hướng dẫn chung. Có tên lệnh: hướng dẫn chi tiết lệnh đó (giống 'yav "
     "<lệnh> --help')."},
    {msgVersionShort, "Xem phiên bản"},
    {msgVersionLong, "In phiên bản của yav."},
    {msgAlreadyUsing, "Đang dùng %q (%s) rồi"},
    {msgSwitched, "Đã chuyển sang %q (%s)"},
    {msgSaved, "Đã lưu %q (%s)"},
    {msgNoProfiles, "Chưa có tài khoản nào. Thêm bằng 'yav login <email>'."},
    {msgOneProfile, "1 tài khoản đã lưu:"},
    {msgNProfiles, "%d tài khoản đã lưu:"},
    {msgNotSaved, "(Chưa lưu)"},
    {msgConfirmRemove, "Xóa profile %q? [y/N] "},
    {msgCanceled, "Đã hủy"},
    {msgRemoved, "Đã xóa %q (tài khoản đang đăng nhập không bị ảnh hưởng)"},
    {msgLoggedIn, "Đã đăng nhập và lưu profile %q"},
    {msgConfirmLogout, "Đăng xuất %s khỏi Claude Code? [y/N] "},
    {msgConfirmLogoutRemove, "Đăng xuất %s khỏi Claude Code và xóa profile %q? [y/N] "},
    {msgLoggedOut, "Đã đăng xuất %s. Dùng 'yav <tên>' hoặc 'yav login' để vào tài khoản khác."},
    {msgMenuPrompt, "Chọn số (Enter để thoát): "},
    {msgRunningFollows,
     "Lưu ý: Claude Code đang chạy với các tệp này; các session của nó sẽ dùng tài khoản mới từ "
     "tin nhắn kế tiếp."},
    {msgTwoConfigs,
     "Lưu ý: có cả %s và %s; Claude Code dùng tệp đầu làm cấu hình, yav cũng vậy và để nguyên cả "
     "hai tệp."},
    {msgColProfile, "Tên profile"},
    {msgColEmail, "Email"},
    {msgColPlan, "Gói"},
    {msgColExpires, "Đăng nhập hết hạn"},
    {msgActiveLegend, "(*) Đang dùng"},
    {msgExpired, "%s (đã hết hạn)"},
    {msgExpiresToday, "%s (hôm nay)"},
    {msgExpiresInOneDay, "%s (còn 1 ngày)"},
    {msgExpiresInDays, "%s (còn %d ngày)"},
    {msgWelcome, "Chào mừng bạn đến với yav, công cụ chuyển tài khoản Claude Code."},
    {msgConfirmInstall, "Cài yav cho tài khoản người dùng này? [Y/n] "},
    {msgInstalling, "Đang cài yav..."},
    {msgInstalledAt, "  Đã cài vào %s"},
    {msgPathAdded, "  Đã thêm %s vào PATH"},
    {msgPathHint, "  Hãy thêm %s vào PATH để chạy yav từ mọi terminal"},
    {msgCLIMissing, "Máy chưa có Claude Code. Hãy cài trước: %s"},
    {msgConfirmSaveCurrent, "Lưu luôn tài khoản đang đăng nhập (%s)? [Y/n] "},
    {msgSaveFailed, "Không lưu được: %s"},
    {msgNextSteps, "Bước tiếp theo:"},
    {msgNextStep1,
     "  1. Mở một cửa sổ terminal mới (PowerShell, Command Prompt hoặc terminal trong VS Code)."},
    {msgNextStep2, "  2. Chạy 'yav login <email>' một lần cho mỗi tài khoản Claude."},
    {msgNextStep3, "  3. Chạy 'yav' bất cứ lúc nào để chuyển tài khoản."},
    {msgNextStep4, "  4. Chạy 'yav lang en' hoặc 'yav lang vi' để đổi ngôn ngữ."},
    {msgConfirmUninstall,
     "Gỡ yav khỏi máy này? Các tài khoản đã lưu trong %s vẫn được giữ. [y/N] "},
    {msgUninstalled, "Đã gỡ yav. Muốn xóa luôn các tài khoản đã lưu thì xóa thư mục %s."},
    {msgPressEnter, "Nhấn Enter để đóng cửa sổ."},
    {msgLangStatus, "Ngôn ngữ: %s (%s), %s"},
    {msgLangFromEnv, "đặt bằng biến môi trường YAV_LANG"},
    {msgLangFromConfig, "đặt bằng 'yav lang'"},
    {msgLangFromSystem, "tự nhận theo hệ thống"},
    {msgLangSet, "Đã chuyển ngôn ngữ sang %s."},
    {msgLangFollowsSystem, "Ngôn ngữ giờ tự theo hệ thống: %s."},
    {msgLangEnvOverrides, "Lưu ý: biến YAV_LANG=%s đang được ưu tiên hơn thiết lập này."},
    {msgErrNotLoggedIn, "Chưa đăng nhập Claude Code; chạy 'yav login [email]' hoặc 'yav <tên>'"},
    {msgErrNoProfile, "Không có profile %q; xem danh sách bằng 'yav ls'"},
    {msgErrDeviceName, "Tên %q không hợp lệ: Windows dành tên này cho thiết bị; hãy chọn tên khác"},
    {msgErrInvalidName,
     "Tên %q không hợp lệ: tối đa 64 ký tự gồm chữ, số hoặc . _ - @ +, không bắt đầu bằng -"},
    {msgErrAmbiguous, "%q khớp nhiều profile (%s); hãy gõ dài hơn"},
    {msgErrCLINotFound, "Không tìm thấy lệnh 'claude' trong PATH; hãy cài Claude Code CLI trước"},
    {msgErrCommandFailed, "'claude %s' thất bại: %v"},
    {msgErrInvalidEmail, "Email %q không hợp lệ"},
    {msgErrArgCount, "Sai cú pháp; cách dùng: %s (xem 'yav %s --help')"},
    {msgErrUnknownFlag, "Tùy chọn %q không hợp lệ; xem 'yav --help'"},
    {msgErrUnknownCommand, "Lệnh %q không tồn tại; xem 'yav --help'"},
    {msgErrLiveNotSaved,
     "Tài khoản đang đăng nhập (%s) chưa được lưu; chạy 'yav add' trước để không mất đăng nhập"},
    {msgErrAlreadySaved, "Tài khoản %s đã được lưu với tên %q (chạy 'yav rm %s' nếu muốn đổi tên)"},
    {msgErrNameTaken, "Profile %q đã tồn tại nhưng thuộc tài khoản khác"},
    {msgErrInvalidChoice, "Lựa chọn %q không hợp lệ"},
    {msgErrReservedName, "Tên %q trùng với lệnh của yav; hãy chọn tên khác"},
    {msgErrInstallFailed, "Cài đặt thất bại: %v"},
    {msgErrOlderYavRunning,
     "Một bản yav cũ vẫn đang chạy từ %s, nên chưa thể thay bản đã cài; không mất gì cả, yav vẫn "
     "được cài như trước. Hãy đóng bản yav đó rồi chạy lại yav install"},
    {msgErrUninstallFailed, "Gỡ cài đặt thất bại: %v"},
    {msgErrUnknownLang, "Ngôn ngữ %q không hợp lệ; dùng en, vi hoặc auto"},
    {msgWaitingForYav, "Đang chờ một lệnh yav khác chạy xong..."},
    {msgWaitingForClaude, "Đang chờ Claude Code ghi xong thông tin đăng nhập..."},
    {msgErrLockBusy,
     "Claude Code đã giữ khóa %s hơn 10 giây; nếu không có Claude Code nào đang chạy, hãy xóa "
     "thư mục trống đó rồi thử lại"},
    {msgErrLockOld,
     "Khóa %s của Claude Code do một chương trình đã kết thúc để lại, và yav không xóa được; hãy "
     "xóa thư mục trống đó rồi thử lại"},
    {msgErrLockFile,
     "Có một tệp nằm ở chỗ Claude Code đặt thư mục khóa %s, nên cả Claude Code lẫn yav đều không "
     "khóa được ở đó; hãy xem tệp đó là gì, chuyển nó đi nơi khác rồi thử lại"},
    {msgErrLockFull,
     "Thư mục %s, nơi Claude Code đặt một khóa, đang chứa tệp, nên đó không phải khóa của Claude "
     "Code; hãy xem bên trong có gì, chuyển nó đi nơi khác rồi thử lại"},
    {msgNextStep1Unix, "  1. Mở một cửa sổ terminal mới."},
    {msgErrNoAccountId,
     "Tài khoản đang đăng nhập (%s) không có mã tài khoản trong cấu hình của Claude Code, nên yav "
     "sẽ không bao giờ nhận ra profile của nó; chưa lưu"},
    {msgErrLoginCanceled, "Đã hủy đăng nhập; không lưu gì mới"},
    {msgErrFolderInTheWay, "Có một thư mục chắn tại %s; hãy chuyển đi hoặc xóa nó rồi thử lại"},
    {msgErrDamagedProfile,
     "Tệp profile %s bị hỏng (không phải một giá trị JSON); hãy lưu lại tài khoản đó bằng 'yav "
     "add' khi nó đang đăng nhập"},
    {msgErrLiveNotSavedName,
     "Tài khoản đang đăng nhập (%s) chưa được lưu; chạy 'yav add <tên>' trước để không mất đăng "
     "nhập"},
    {msgErrNeedsName,
     "Địa chỉ e-mail %s không dùng được làm tên profile; hãy lưu đăng nhập này bằng 'yav add "
     "<tên>'"},
    {msgErrEmptyLive,
     "Tệp thông tin đăng nhập %s của Claude Code trống: không có đăng nhập nào để lưu"},
    {msgErrEmptyProfile,
     "Tệp profile %s trống; hãy lưu lại tài khoản đó bằng 'yav add' khi nó đang đăng nhập"},
    {msgErrSwitchUndone, "Chưa chuyển được: %s. Các tệp của Claude Code vẫn như cũ"},
    {msgErrSwitchSplit, "Việc chuyển dừng giữa chừng (%s); lệnh yav tiếp theo sẽ sửa lại"},
    {msgEmptyLive, "Tệp thông tin đăng nhập %s của Claude Code trống; không lưu gì từ nó"},
    {msgErrEmptyLiveItem, "Mục Keychain %q của Claude Code trống: không có đăng nhập nào để lưu"},
    {msgEmptyLiveItem, "Mục Keychain %q của Claude Code trống; không lưu gì từ nó"},
    {msgErrKeychainRead,
     "Không đọc được đăng nhập của Claude Code từ mục Keychain %q: security thoát với mã %d%s"},
    {msgErrKeychainWrite,
     "Không ghi được đăng nhập của Claude Code vào mục Keychain %q: security thoát với mã %d%s"},
    {msgErrKeychainDelete,
     "Không xoá được mục Keychain %q của đăng nhập Claude Code: security thoát với mã %d%s"},
    {msgErrKeychainNotStored,
     "Mục Keychain %q không chứa những gì yav đã ghi vào, dù security không báo lỗi"},
    {msgErrKeychainTooLong,
     "Đăng nhập của Claude Code (%d byte) quá dài để chuyển cho Keychain qua đầu vào chuẩn; yav "
     "không bao giờ đặt nó lên dòng lệnh, nên chưa ghi gì cả"},
    {msgKeptUnknown,
     "Đăng nhập của Claude Code không thuộc tài khoản nào yav nhận ra, nên đã được giữ lại trong "
     "%s"},
    {msgKeptPrevious,
     "Thông tin đăng nhập mới của %s không phải dạng yav biết; bản trước đó đã được giữ lại trong "
     "%s"},
    {msgFinishedSwitch, "Đã hoàn tất việc chuyển sang %s bị ngắt giữa chừng"},
    {msgKeptCutOff,
     "Đã hoàn tất việc chuyển sang %s bị ngắt giữa chừng; Claude Code đã đổi đăng nhập sau đó, nên "
     "đăng nhập ấy được giữ lại trong %s"},
    {msgStrayNote,
     "Ghi chú chuyển tài khoản tại %s không chỉ tới tài khoản đã lưu nào (%q); không có gì được "
     "cài "
     "từ nó, và nó được để nguyên để bạn xem"},
    {msgCutOffPending,
     "Việc chuyển sang %s bị ngắt giữa chừng và các tệp của Claude Code đang bận; lệnh yav tiếp "
     "theo sẽ hoàn tất nó, cho đến lúc đó không thể biết tài khoản nào đang đăng nhập"},
    {msgPathTypeLeftAlone,
     "  Thiết lập Path của bạn có kiểu mà yav không thay đổi (%s); hãy tự thêm %s vào đó"},
    {msgPathTooLong,
     "  Thiết lập Path của bạn sẽ dài tới %d ký tự nếu thêm %s, vượt quá %d ký tự Windows giữ "
     "được; nó được để nguyên: hãy bớt vài mục trong đó rồi chạy lại yav install"},
    {msgSectionSessions, "LỆNH PHIÊN RIÊNG"},
    {msgArgClaudeArgs, "tham số..."},
    {msgRunShort, "Chạy Claude Code bằng một tài khoản đã lưu, chỉ trong terminal này"},
    {msgRunLong,
     "Chạy claude với các tham số đã cho bằng tài khoản được chọn, còn cả máy vẫn giữ tài khoản "
     "đang dùng. Chỉ cần gõ phần đầu duy nhất của tên.\nTài khoản có một thư mục riêng trong "
     "~/.yavhome/sessions, dựng từ profile của nó, với settings, CLAUDE.md, commands, agents, "
     "skills và plugins của bạn được liên kết từ ~/.claude. Nhiều terminal có thể chạy cùng tài "
     "khoản một lúc.\nKhi terminal cuối cùng kết thúc, yav lưu token mới nhất của tài khoản về "
     "profile. Trước đó, 'yav <tên>', 'yav rm' và 'yav logout' không đụng tới tài khoản ấy.\nyav "
     "thoát với mã thoát của claude."},
    {msgRunExPlain, "Claude Code dùng tài khoản work ở đây, bất kể cả máy dùng gì"},
    {msgRunExArgs, "Các tham số sau tên được chuyển cho claude"},
    {msgShellShort, "Mở một shell mà Claude Code trong đó dùng một tài khoản đã lưu"},
    {msgShellLong,
     "Mở shell của bạn ($SHELL; trên Windows là PowerShell hoặc Command Prompt, tùy cái nào đã "
     "chạy yav) với Claude Code đặt sẵn tài khoản được chọn, như 'yav run'. Mọi lệnh claude chạy "
     "trong shell đó đều dùng tài khoản này.\nKhi thoát shell, yav lưu token mới nhất của tài "
     "khoản về profile."},
    {msgShellEx, "Một shell cho tài khoản personal"},
    {msgSessionLegend, "(+) Đang được 'yav run' hoặc 'yav shell' dùng"},
    {msgRecoveredSession,
     "Phiên của %q đã kết thúc mà yav không kịp xử lý; đăng nhập của nó đã được lưu lại vào "
     "profile"},
    {msgErrSessionRunning,
     "%q đang được 'yav run' hoặc 'yav shell' dùng trong một terminal khác; hãy kết thúc nó "
     "trước"},
    {msgErrLiveInSession,
     "%q, tài khoản đang dùng, đang được 'yav run' hoặc 'yav shell' dùng trong một terminal "
     "khác; hãy kết thúc nó trước, hoặc dùng 'yav run %s'"},
    {msgErrInsideSession,
     "Terminal này đang chạy Claude Code bằng %q (một phiên của yav); hãy chạy lệnh này trong "
     "terminal khác"},
    {msgErrSessionFolder, "Không chuẩn bị được thư mục phiên %s: %s"},
    {msgErrSessionLink,
     "%s là một liên kết, và yav không ghi gì qua liên kết: hãy xóa liên kết đó (nơi nó trỏ tới "
     "vẫn còn nguyên) rồi thử lại"},
    {msgSessionDamaged,
     "Không sửa được thư mục phiên %s của %q (%s); token của nó được giữ lại trong %s. Nếu %q "
     "không còn dùng được, hãy chạy 'yav login %s' để đăng nhập lại, hoặc 'yav rm %s'"},
    {msgSessionDamagedNothingKept,
     "Không sửa được thư mục phiên %s của %q (%s), và trong đó không có token nào để giữ lại. Nếu "
     "%q không còn dùng được, hãy chạy 'yav login %s' để đăng nhập lại, hoặc 'yav rm %s'"},
    {msgSessionLoggedOut,
     "Phiên của %q đã kết thúc ở trạng thái đăng xuất. Profile vẫn giữ token cũ, có thể đã bị "
     "thu hồi khi đăng xuất: hãy chạy 'yav login %s' để đăng nhập lại, hoặc 'yav rm %s'"},
    {msgNextShort, "Chuyển sang tài khoản đã lưu còn nhiều hạn mức nhất"},
    {msgNextLong,
     "Chuyển, như 'yav <tên>', sang tài khoản có mức dùng 5 giờ thấp nhất, rồi đến mức dùng tuần "
     "thấp nhất, theo số liệu status line ghi lại gần nhất. Khung đã qua giờ đặt lại được tính "
     "là 0%; tài khoản chưa từng thấy số liệu xếp sau tất cả.\nChỉ giữ tài khoản đang dùng khi "
     "không tài khoản nào khác còn hạn mức. Cần status line: xem 'yav statusline'."},
    {msgStatuslineShort, "Hiện tài khoản và mức dùng trên status line của Claude Code"},
    {msgStatuslineLong,
     "Claude Code chạy lệnh này sau mỗi tin nhắn và hiện dòng nó in ra: profile của tài khoản "
     "trong phiên, gói, mức dùng 5 giờ và tuần cùng giờ đặt lại. Lệnh cũng ghi số liệu mới nhất "
     "của từng tài khoản cho 'yav ls' và 'yav next'.\n'yav statusline --install' cài nó vào "
     "settings.json của Claude Code (sao lưu trước), trừ khi bạn đã có status line riêng."},
    {msgStatuslineExInstall, "Cài vào Claude Code"},
    {msgArgInstallFlag, "--install"},
    {msgColUsage, "Mức dùng"},
    {msgUsageFiveHour, "5h %s"},
    {msgUsageWeek, "tuần %s"},
    {msgUsageReset, "đã đặt lại"},
    {msgAgeNow, "vừa xong"},
    {msgAgeMinutes, "%d phút trước"},
    {msgAgeHours, "%d giờ trước"},
    {msgAgeDays, "%d ngày trước"},
    {msgStatusNoAccount, "chưa đăng nhập"},
    {msgStatusCutOff, "chuyển sang %s bị ngắt: hãy chạy yav"},
    {msgStatusResets, "(đặt lại lúc %s)"},
    {msgErrStatusLineTaken,
     "%s đã có status line riêng của bạn nên yav không đụng tới; muốn thấy cả dòng của yav, hãy "
     "gọi 'yav statusline' trong lệnh của bạn, hoặc bỏ status line đó rồi thử lại"},
    {msgErrSettingsReadOnly,
     "%s chỉ cho phép đọc, nên yav để nguyên nó; hãy cho phép ghi rồi thử lại, hoặc tự thêm dòng "
     "trạng thái của yav vào đó"},
    {msgSettingsBackedUp, "Đã sao lưu settings của Claude Code vào %s"},
    {msgStatusLineInstalled,
     "Status line của Claude Code giờ hiện tài khoản và mức dùng (%s); có hiệu lực từ tin nhắn "
     "tiếp theo"},
    {msgNextReasonKnown, "còn nhiều hạn mức nhất: %s"},
    {msgNextReasonUnknown, "chưa từng thấy số liệu, và không tài khoản nào đã thấy còn hạn mức"},
    {msgNextChose, "Chọn %q: %s"},
    {msgNextStay, "Giữ %q: không tài khoản nào khác còn hạn mức"},
    {msgErrNextNone, "Chưa có tài khoản nào để chuyển; thêm bằng 'yav login <email>'"},
    {msgErrAllAtLimit, "Mọi tài khoản đều đã hết hạn mức"},
    {msgErrAllAtLimitUntil, "Mọi tài khoản đều đã hết hạn mức; %q có lại hạn mức sớm nhất, lúc %s"},
    {msgNextStep5,
     "  5. Chạy 'yav statusline --install' để thấy tài khoản và mức dùng ngay trong Claude Code."},
    {msgArgListFormat, "--json|--names"},
    {msgArgJsonFlag, "--json"},
    {msgExJson, "Cho script: một tài liệu JSON"},
    {msgArgShell, "shell"},
    {msgCompletionShort, "In script gợi ý bằng phím Tab cho một shell"},
    {msgCompletionLong,
     "In script giúp shell gợi ý lệnh của yav, tên các profile và các giá trị của 'yav lang' "
     "khi bạn nhấn Tab. README hướng dẫn cách nạp nó trong từng shell."},
    {msgCompletionExBash, "Trong ~/.bashrc"},
    {msgCompletionExPowerShell, "Trong profile PowerShell của bạn"},
    {msgErrUnknownShell, "Không có gợi ý cho %q; dùng bash, zsh, fish hoặc powershell"},
    {msgNextStepCompletion,
     "  6. Để gợi ý bằng phím Tab trong PowerShell, thêm dòng này vào $PROFILE: yav completion "
     "powershell | Out-String | Invoke-Expression"},
});

}  // namespace yav::cli
