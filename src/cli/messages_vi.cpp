// The Vietnamese catalog, every key with its text.
#include "cli/messages.hpp"

namespace yav::cli {

constexpr Catalog messagesVI = makeCatalog({
    {MsgNone, ""},
    {MsgTitle, "yav - chuyển Claude Code (CLI và VS Code) giữa các tài khoản đã lưu"},
    {MsgUsage, "CÁCH DÙNG"},
    {MsgAliases, "BÍ DANH"},
    {MsgDescription, "MÔ TẢ"},
    {MsgFlags, "TÙY CHỌN"},
    {MsgExamples, "VÍ DỤ"},
    {MsgUsageMenu, "Mở menu chọn tài khoản"},
    {MsgUsageSwitch, "Chuyển sang một tài khoản đã lưu"},
    {MsgUsageCommand, "Chạy một lệnh"},
    {MsgFlagHelp, "Xem hướng dẫn"},
    {MsgFlagVersion, "Xem phiên bản"},
    {MsgExampleMenu, "Chọn tài khoản từ menu"},
    {MsgExampleSwitch, "Chuyển sang alice@example.com"},
    {MsgExampleLogin, "Đăng nhập và lưu tài khoản mới"},
    {MsgExampleList, "Xem các tài khoản đã lưu"},
    {MsgExampleLang, "Hiển thị yav bằng tiếng Anh"},
    {MsgHelpFooter, "Xem chi tiết từng lệnh: 'yav help <lệnh>' hoặc 'yav <lệnh> --help'."},
    {MsgSectionAccount, "LỆNH TÀI KHOẢN"},
    {MsgSectionAuth, "LỆNH ĐĂNG NHẬP"},
    {MsgSectionSetup, "LỆNH CÀI ĐẶT"},
    {MsgSectionOther, "LỆNH KHÁC"},
    {MsgArgName, "tên"},
    {MsgArgEmail, "email"},
    {MsgArgCommand, "lệnh"},
    {MsgArgArgument, "tham số"},
    {MsgArgLang, "en|vi|auto"},
    {MsgUseShort, "Chuyển sang tài khoản đã lưu"},
    {MsgUseLong,
     "Lưu token mới nhất của tài khoản đang dùng về profile của nó, rồi cho Claude Code dùng "
     "profile được chọn.\nCó thể gõ thẳng 'yav <tên>', và chỉ cần phần đầu tên nếu không trùng "
     "profile khác (không phân biệt hoa/thường).\nCác session Claude Code đang chạy sẽ dùng tài "
     "khoản mới từ tin nhắn kế tiếp."},
    {MsgUseExFull, "Gõ đủ tên"},
    {MsgUseExPrefix, "Gõ tắt bằng phần đầu tên"},
    {MsgListShort, "Liệt kê tài khoản đã lưu"},
    {MsgListLong,
     "Hiện bảng tài khoản đã lưu: tên profile, email, gói và ngày đăng nhập hết hạn. Dấu * là tài "
     "khoản đang dùng.\n--json in cùng nội dung thành một tài liệu JSON cho script (xem README); "
     "--names chỉ in tên profile, mỗi dòng một tên."},
    {MsgCurrentShort, "Hiện tài khoản đang dùng"},
    {MsgCurrentLong,
     "In tên profile, email và gói của tài khoản Claude Code đang đăng nhập.\n--json in chúng "
     "thành một tài liệu JSON cho script, {\"loggedIn\": false} khi chưa đăng nhập."},
    {MsgAddShort, "Lưu tài khoản đang đăng nhập thành profile"},
    {MsgAddLong,
     "Lưu tài khoản Claude Code đang đăng nhập. Không nhập tên thì dùng email làm tên profile."},
    {MsgAddExEmail, "Tên profile = email"},
    {MsgAddExCustom, "Tự đặt tên profile"},
    {MsgRemoveShort, "Xóa tài khoản đã lưu"},
    {MsgRemoveLong,
     "Xóa profile đã lưu (có hỏi xác nhận). Tài khoản đang đăng nhập trong Claude Code không bị "
     "ảnh "
     "hưởng."},
    {MsgLoginShort, "Đăng nhập tài khoản mới và tự lưu"},
    {MsgLoginLong,
     "Lưu tài khoản đang dùng, chạy 'claude auth login' (mở trình duyệt, điền sẵn email), rồi lưu "
     "tài khoản mới thành profile đặt tên theo email.\nKiểm tra đúng tài khoản trên trình duyệt "
     "trước khi bấm Authorize. Nếu claude.ai đang đăng nhập tài khoản khác, hãy mở link trong cửa "
     "sổ ẩn danh."},
    {MsgLogoutShort, "Đăng xuất tài khoản đang dùng và xóa profile của nó"},
    {MsgLogoutLong,
     "Chạy 'claude auth logout', rồi xóa profile của tài khoản đó, vì đăng xuất có thể thu hồi "
     "token đã lưu.\nKhông cần dùng lệnh này để đổi tài khoản; hãy dùng 'yav <tên>' hoặc 'yav "
     "login'."},
    {MsgInstallShort, "Cài yav cho người dùng hiện tại"},
    {MsgInstallLong,
     "Chép yav vào thư mục riêng của người dùng (%LOCALAPPDATA%\\Programs\\yav trên Windows, "
     "~/.local/bin trên Linux) và thêm vào PATH. Không cần quyền quản trị.\nNhấp đúp yav.exe cũng "
     "làm việc này. Chạy lại để cập nhật bản đã cài."},
    {MsgUninstallShort, "Gỡ yav khỏi máy này"},
    {MsgUninstallLong,
     "Gỡ yav khỏi PATH và xóa bản đã cài. Các tài khoản đã lưu trong ~/.yavhome vẫn được giữ;\nxóa "
     "thư mục đó nếu muốn xóa cả chúng."},
    {MsgLangShort, "Xem hoặc đổi ngôn ngữ hiển thị"},
    {MsgLangLong,
     "Không có tham số: hiện ngôn ngữ đang dùng và nguồn của nó.\n'vi' hoặc 'en' lưu lựa chọn của "
     "bạn; 'auto' quay lại theo ngôn ngữ hệ thống.\nBiến môi trường YAV_LANG (en hoặc vi) được ưu "
     "tiên hơn lựa chọn đã lưu."},
    {MsgLangExShow, "Xem ngôn ngữ đang dùng"},
    {MsgLangExVi, "Chuyển sang tiếng Việt"},
    {MsgLangExEn, "Chuyển sang tiếng Anh"},
    {MsgLangExAuto, "Theo ngôn ngữ hệ thống"},
    {MsgHelpShort, "Xem hướng dẫn chung hoặc của một lệnh"},
    {MsgHelpLong,
     "Không có tên lệnh: hướng dẫn chung. Có tên lệnh: hướng dẫn chi tiết lệnh đó (giống 'yav "
     "<lệnh> --help')."},
    {MsgVersionShort, "Xem phiên bản"},
    {MsgVersionLong, "In phiên bản của yav."},
    {MsgAlreadyUsing, "Đang dùng %q (%s) rồi"},
    {MsgSwitched, "Đã chuyển sang %q (%s)"},
    {MsgSaved, "Đã lưu %q (%s)"},
    {MsgNoProfiles, "Chưa có tài khoản nào. Thêm bằng 'yav login <email>'."},
    {MsgOneProfile, "1 tài khoản đã lưu:"},
    {MsgNProfiles, "%d tài khoản đã lưu:"},
    {MsgNotSaved, "(Chưa lưu)"},
    {MsgConfirmRemove, "Xóa profile %q? [y/N] "},
    {MsgCanceled, "Đã hủy"},
    {MsgRemoved, "Đã xóa %q (tài khoản đang đăng nhập không bị ảnh hưởng)"},
    {MsgLoggedIn, "Đã đăng nhập và lưu profile %q"},
    {MsgConfirmLogout, "Đăng xuất %s khỏi Claude Code? [y/N] "},
    {MsgConfirmLogoutRemove, "Đăng xuất %s khỏi Claude Code và xóa profile %q? [y/N] "},
    {MsgLoggedOut, "Đã đăng xuất %s. Dùng 'yav <tên>' hoặc 'yav login' để vào tài khoản khác."},
    {MsgMenuPrompt, "Chọn số (Enter để thoát): "},
    {MsgRunningFollows,
     "Lưu ý: Claude Code đang chạy với các tệp này; các session của nó sẽ dùng tài khoản mới từ "
     "tin nhắn kế tiếp."},
    {MsgTwoConfigs,
     "Lưu ý: có cả %s và %s; Claude Code dùng tệp đầu làm cấu hình, yav cũng vậy và để nguyên cả "
     "hai tệp."},
    {MsgColProfile, "Tên profile"},
    {MsgColEmail, "Email"},
    {MsgColPlan, "Gói"},
    {MsgColExpires, "Đăng nhập hết hạn"},
    {MsgActiveLegend, "(*) Đang dùng"},
    {MsgExpired, "%s (đã hết hạn)"},
    {MsgExpiresToday, "%s (hôm nay)"},
    {MsgExpiresInOneDay, "%s (còn 1 ngày)"},
    {MsgExpiresInDays, "%s (còn %d ngày)"},
    {MsgWelcome, "Chào mừng bạn đến với yav, công cụ chuyển tài khoản Claude Code."},
    {MsgConfirmInstall, "Cài yav cho tài khoản người dùng này? [Y/n] "},
    {MsgInstalling, "Đang cài yav..."},
    {MsgInstalledAt, "  Đã cài vào %s"},
    {MsgPathAdded, "  Đã thêm %s vào PATH"},
    {MsgPathHint, "  Hãy thêm %s vào PATH để chạy yav từ mọi terminal"},
    {MsgCLIMissing, "Máy chưa có Claude Code. Hãy cài trước: %s"},
    {MsgConfirmSaveCurrent, "Lưu luôn tài khoản đang đăng nhập (%s)? [Y/n] "},
    {MsgSaveFailed, "Không lưu được: %s"},
    {MsgNextSteps, "Bước tiếp theo:"},
    {MsgNextStep1,
     "  1. Mở một cửa sổ terminal mới (PowerShell, Command Prompt hoặc terminal trong VS Code)."},
    {MsgNextStep2, "  2. Chạy 'yav login <email>' một lần cho mỗi tài khoản Claude."},
    {MsgNextStep3, "  3. Chạy 'yav' bất cứ lúc nào để chuyển tài khoản."},
    {MsgNextStep4, "  4. Chạy 'yav lang en' hoặc 'yav lang vi' để đổi ngôn ngữ."},
    {MsgConfirmUninstall,
     "Gỡ yav khỏi máy này? Các tài khoản đã lưu trong %s vẫn được giữ. [y/N] "},
    {MsgUninstalled, "Đã gỡ yav. Muốn xóa luôn các tài khoản đã lưu thì xóa thư mục %s."},
    {MsgPressEnter, "Nhấn Enter để đóng cửa sổ."},
    {MsgLangStatus, "Ngôn ngữ: %s (%s), %s"},
    {MsgLangFromEnv, "đặt bằng biến môi trường YAV_LANG"},
    {MsgLangFromConfig, "đặt bằng 'yav lang'"},
    {MsgLangFromSystem, "tự nhận theo hệ thống"},
    {MsgLangSet, "Đã chuyển ngôn ngữ sang %s."},
    {MsgLangFollowsSystem, "Ngôn ngữ giờ tự theo hệ thống: %s."},
    {MsgLangEnvOverrides, "Lưu ý: biến YAV_LANG=%s đang được ưu tiên hơn thiết lập này."},
    {MsgErrNotLoggedIn, "Chưa đăng nhập Claude Code; chạy 'yav login [email]' hoặc 'yav <tên>'"},
    {MsgErrNoProfile, "Không có profile %q; xem danh sách bằng 'yav ls'"},
    {MsgErrDeviceName, "Tên %q không hợp lệ: Windows dành tên này cho thiết bị; hãy chọn tên khác"},
    {MsgErrOwnFileName,
     "Tên %q không hợp lệ: yav dùng các tên bắt đầu bằng .yav cho tệp riêng của mình; hãy chọn "
     "tên khác"},
    {MsgErrTrailingDotName,
     "Tên %q không hợp lệ: Windows bỏ dấu chấm ở cuối tên và sẽ hiểu thành tên khác; hãy chọn tên "
     "khác"},
    {MsgErrInvalidName,
     "Tên %q không hợp lệ: tối đa 64 ký tự gồm chữ, số hoặc . _ - @ +, không bắt đầu bằng -"},
    {MsgErrAmbiguous, "%q khớp nhiều profile (%s); hãy gõ dài hơn"},
    {MsgErrCLINotFound, "Không tìm thấy lệnh 'claude' trong PATH; hãy cài Claude Code CLI trước"},
    {MsgErrCommandFailed, "'claude %s' thất bại: %v"},
    {MsgErrInvalidEmail, "Email %q không hợp lệ"},
    {MsgErrArgCount, "Sai cú pháp; cách dùng: %s (xem 'yav %s --help')"},
    {MsgErrUnknownFlag, "Tùy chọn %q không hợp lệ; xem 'yav --help'"},
    {MsgErrUnknownCommand, "Lệnh %q không tồn tại; xem 'yav --help'"},
    {MsgErrLiveNotSaved,
     "Tài khoản đang đăng nhập (%s) chưa được lưu; chạy 'yav add' trước để không mất đăng nhập"},
    {MsgErrAlreadySaved, "Tài khoản %s đã được lưu với tên %q (chạy 'yav rm %s' nếu muốn đổi tên)"},
    {MsgErrNameTaken, "Profile %q đã tồn tại nhưng thuộc tài khoản khác"},
    {MsgErrInvalidChoice, "Lựa chọn %q không hợp lệ"},
    {MsgErrReservedName, "Tên %q trùng với lệnh của yav; hãy chọn tên khác"},
    {MsgErrInstallFailed, "Cài đặt thất bại: %v"},
    {MsgErrOlderYavRunning,
     "Một bản yav cũ vẫn đang chạy từ %s, nên chưa thể thay bản đã cài; không mất gì cả, yav vẫn "
     "được cài như trước. Hãy đóng bản yav đó rồi chạy lại yav install"},
    {MsgErrUninstallFailed, "Gỡ cài đặt thất bại: %v"},
    {MsgErrUnknownLang, "Ngôn ngữ %q không hợp lệ; dùng en, vi hoặc auto"},
    {MsgWaitingForYav, "Đang chờ một lệnh yav khác chạy xong..."},
    {MsgWaitingForClaude, "Đang chờ Claude Code ghi xong thông tin đăng nhập..."},
    {MsgErrLockBusy,
     "Claude Code đã giữ khóa %s hơn 10 giây; nếu không có Claude Code nào đang chạy, hãy xóa "
     "thư mục trống đó rồi thử lại"},
    {MsgErrLockOld,
     "Khóa %s của Claude Code do một chương trình đã kết thúc để lại, và yav không xóa được; hãy "
     "xóa thư mục trống đó rồi thử lại"},
    {MsgErrLockFile,
     "Có một tệp nằm ở chỗ Claude Code đặt thư mục khóa %s, nên cả Claude Code lẫn yav đều không "
     "khóa được ở đó; hãy xem tệp đó là gì, chuyển nó đi nơi khác rồi thử lại"},
    {MsgErrLockFull,
     "Thư mục %s, nơi Claude Code đặt một khóa, đang chứa tệp, nên đó không phải khóa của Claude "
     "Code; hãy xem bên trong có gì, chuyển nó đi nơi khác rồi thử lại"},
    {MsgNextStep1Unix, "  1. Mở một cửa sổ terminal mới."},
    {MsgErrNoAccountId,
     "Tài khoản đang đăng nhập (%s) không có mã tài khoản trong cấu hình của Claude Code, nên yav "
     "sẽ không bao giờ nhận ra profile của nó; chưa lưu"},
    {MsgErrSplitLogin,
     "Token trong %s thuộc về một tài khoản khác với tài khoản mà %s ghi, nên chưa được lưu dưới "
     "tên đó; hãy đăng nhập lại bằng 'yav login' để hai tệp khớp nhau"},
    {MsgErrSharedCredentials,
     "%s là tệp thông tin đăng nhập của hai cấu hình ghi hai tài khoản khác nhau (%s và %s), và "
     "không thể biết token trong đó là của ai; không thay đổi gì. Hãy dùng mỗi tài khoản một thư "
     "mục claude: bỏ CLAUDE_CONFIG_DIR, hoặc trỏ nó tới một thư mục riêng"},
    {MsgErrLoginCanceled, "Đã hủy đăng nhập; không lưu gì mới"},
    {MsgErrFolderInTheWay, "Có một thư mục chắn tại %s; hãy chuyển đi hoặc xóa nó rồi thử lại"},
    {MsgErrDamagedProfile,
     "Tệp profile %s bị hỏng (không phải một giá trị JSON); hãy lưu lại tài khoản đó bằng 'yav "
     "add' khi nó đang đăng nhập"},
    {MsgErrLiveNotSavedName,
     "Tài khoản đang đăng nhập (%s) chưa được lưu; chạy 'yav add <tên>' trước để không mất đăng "
     "nhập"},
    {MsgErrNeedsName,
     "Địa chỉ e-mail %s không dùng được làm tên profile; hãy lưu đăng nhập này bằng 'yav add "
     "<tên>'"},
    {MsgErrEmptyLive,
     "Tệp thông tin đăng nhập %s của Claude Code trống: không có đăng nhập nào để lưu"},
    {MsgErrEmptyProfile,
     "Tệp profile %s trống; hãy lưu lại tài khoản đó bằng 'yav add' khi nó đang đăng nhập"},
    {MsgErrConfigChanged,
     "Một chương trình khác đã ghi vào %s trong lúc yav đang đọc; chưa có gì bị thay đổi. Hãy thử "
     "lại"},
    {MsgErrConfigTooLarge,
     "%s lớn hơn mức Claude Code đọc được (%d MB); yav không đọc tệp này và không thay đổi gì"},
    {MsgErrSwitchUndone, "Chưa chuyển được: %s. Các tệp của Claude Code vẫn như cũ"},
    {MsgErrSwitchSplit, "Việc chuyển dừng giữa chừng (%s); lệnh yav tiếp theo sẽ sửa lại"},
    {MsgEmptyLive, "Tệp thông tin đăng nhập %s của Claude Code trống; không lưu gì từ nó"},
    {MsgErrEmptyLiveItem, "Mục Keychain %q của Claude Code trống: không có đăng nhập nào để lưu"},
    {MsgEmptyLiveItem, "Mục Keychain %q của Claude Code trống; không lưu gì từ nó"},
    {MsgErrKeychainRead,
     "Không đọc được đăng nhập của Claude Code từ mục Keychain %q: security thoát với mã %d%s"},
    {MsgErrKeychainWrite,
     "Không ghi được đăng nhập của Claude Code vào mục Keychain %q: security thoát với mã %d%s"},
    {MsgErrKeychainDelete,
     "Không xoá được mục Keychain %q của đăng nhập Claude Code: security thoát với mã %d%s"},
    {MsgErrKeychainNotStored,
     "Mục Keychain %q không chứa những gì yav đã ghi vào, dù security không báo lỗi"},
    {MsgErrKeychainTooLong,
     "Đăng nhập của Claude Code (%d byte) quá dài để chuyển cho Keychain qua đầu vào chuẩn; yav "
     "không bao giờ đặt nó lên dòng lệnh, nên chưa ghi gì cả"},
    {MsgErrKeychainNoAnswer,
     "Keychain không trả lời về mục %q trong vòng %d giây (có hộp thoại Keychain nào đang chờ "
     "không?); yav dừng lại để không giữ khoá các tệp của Claude Code"},
    {MsgKeptUnknown,
     "Đăng nhập của Claude Code không thuộc tài khoản nào yav nhận ra, nên đã được giữ lại trong "
     "%s"},
    {MsgKeptStalePlaintext,
     "Tệp văn bản thường %s của Claude Code cũ hơn đăng nhập của nó trong Keychain, nên đã được "
     "giữ lại trong %s"},
    {MsgStraySecurity,
     "Claude Code chạy chương trình security mà PATH tìm thấy trước tiên, ở đây là %s, không phải "
     "/usr/bin/security: Claude Code có thể không tìm thấy đăng nhập của nó trong Keychain hoặc "
     "không lưu được vào đó (bản thân yav dùng /usr/bin/security). Hãy đặt /usr/bin trước thư mục "
     "đó trong PATH"},
    {MsgKeptBehindCredman,
     "Tệp văn bản thường %s của Claude Code cũ hơn đăng nhập của nó trong Trình quản lý thông tin "
     "xác thực (Credential Manager), nên đã được giữ lại trong %s"},
    {MsgKeptPrevious,
     "Thông tin đăng nhập mới của %s không phải dạng yav biết; bản trước đó đã được giữ lại trong "
     "%s"},
    {MsgFinishedSwitch, "Đã hoàn tất việc chuyển sang %s bị ngắt giữa chừng"},
    {MsgKeptCutOff,
     "Đã hoàn tất việc chuyển sang %s bị ngắt giữa chừng; Claude Code đã đổi đăng nhập sau đó, nên "
     "đăng nhập ấy được giữ lại trong %s"},
    {MsgKeptInUse,
     "Một thư mục phiên chứa token của %q, tài khoản đang được dùng ở nơi khác với token khác; "
     "profile được giữ nguyên, còn các token ấy được giữ lại trong %s"},
    {MsgStrayNote,
     "Ghi chú chuyển tài khoản tại %s không chỉ tới tài khoản đã lưu nào (%q); không có gì được "
     "cài "
     "từ nó, và nó được để nguyên để bạn xem"},
    {MsgCutOffPending,
     "Việc chuyển sang %s bị ngắt giữa chừng và các tệp của Claude Code đang bận; lệnh yav tiếp "
     "theo sẽ hoàn tất nó, cho đến lúc đó không thể biết tài khoản nào đang đăng nhập"},
    {MsgSwitchUnderWay,
     "Một lệnh yav khác đang chuyển sang %s; cho đến khi xong không thể biết tài khoản nào đang "
     "đăng nhập"},
    {MsgPathTypeLeftAlone,
     "  Thiết lập Path của bạn có kiểu mà yav không thay đổi (%s); hãy tự thêm %s vào đó"},
    {MsgPathTooLong,
     "  Thiết lập Path của bạn sẽ dài tới %d ký tự nếu thêm %s, vượt quá %d ký tự Windows giữ "
     "được; nó được để nguyên: hãy bớt vài mục trong đó rồi chạy lại yav install"},
    {MsgSectionSessions, "LỆNH PHIÊN RIÊNG"},
    {MsgArgClaudeArgs, "tham số..."},
    {MsgRunShort, "Chạy Claude Code bằng một tài khoản đã lưu, chỉ trong terminal này"},
    {MsgRunLong,
     "Chạy claude với các tham số đã cho bằng tài khoản được chọn, còn cả máy vẫn giữ tài khoản "
     "đang dùng. Chỉ cần gõ phần đầu duy nhất của tên.\nTài khoản có một thư mục riêng trong "
     "~/.yavhome/sessions, dựng từ profile của nó, với settings, CLAUDE.md, commands, agents, "
     "skills và plugins của bạn được liên kết từ ~/.claude. Nhiều terminal có thể chạy cùng tài "
     "khoản một lúc.\nKhi terminal cuối cùng kết thúc, yav lưu token mới nhất của tài khoản về "
     "profile. Trước đó, 'yav <tên>', 'yav rm' và 'yav logout' không đụng tới tài khoản ấy.\nyav "
     "thoát với mã thoát của claude."},
    {MsgRunExPlain, "Claude Code dùng tài khoản work ở đây, bất kể cả máy dùng gì"},
    {MsgRunExArgs, "Các tham số sau tên được chuyển cho claude"},
    {MsgShellShort, "Mở một shell mà Claude Code trong đó dùng một tài khoản đã lưu"},
    {MsgShellLong,
     "Mở shell của bạn ($SHELL; trên Windows là PowerShell hoặc Command Prompt, tùy cái nào đã "
     "chạy yav) với Claude Code đặt sẵn tài khoản được chọn, như 'yav run'. Mọi lệnh claude chạy "
     "trong shell đó đều dùng tài khoản này.\nKhi thoát shell, yav lưu token mới nhất của tài "
     "khoản về profile."},
    {MsgShellEx, "Một shell cho tài khoản personal"},
    {MsgSessionLegend, "(+) Đang được 'yav run' hoặc 'yav shell' dùng"},
    {MsgRecoveredSession,
     "Phiên của %q đã kết thúc mà yav không kịp xử lý; đăng nhập của nó đã được lưu lại vào "
     "profile"},
    {MsgErrSessionRunning,
     "%q đang được 'yav run' hoặc 'yav shell' dùng trong một terminal khác; hãy kết thúc nó "
     "trước"},
    {MsgErrLiveInSession,
     "%q, tài khoản đang dùng, đang được 'yav run' hoặc 'yav shell' dùng trong một terminal "
     "khác; hãy kết thúc nó trước, hoặc dùng 'yav run %s'"},
    {MsgErrInsideSession,
     "Terminal này đang chạy Claude Code bằng %q (một phiên của yav); hãy chạy lệnh này trong "
     "terminal khác"},
    {MsgErrLiveVarInYavFolder,
     "%s (%s) dẫn vào thư mục riêng của yav %s, nơi không dành cho đăng nhập đang dùng của "
     "Claude Code; hãy trỏ nó tới một thư mục riêng"},
    {MsgErrLivePathInYavFolder,
     "%s dẫn vào thư mục riêng của yav %s, nơi không dành cho đăng nhập đang dùng của Claude "
     "Code; hãy thay nó bằng một tệp hoặc thư mục riêng"},
    {MsgErrSessionFolder, "Không chuẩn bị được thư mục phiên %s: %s"},
    {MsgErrSessionLink,
     "%s là một liên kết, và yav không ghi gì qua liên kết: hãy xóa liên kết đó (nơi nó trỏ tới "
     "vẫn còn nguyên) rồi thử lại"},
    {MsgSessionDamaged,
     "Không sửa được thư mục phiên %s của %q (%s); token của nó được giữ lại trong %s. Nếu %q "
     "không còn dùng được, hãy chạy 'yav login %s' để đăng nhập lại, hoặc 'yav rm %s'"},
    {MsgSessionDamagedNothingKept,
     "Không sửa được thư mục phiên %s của %q (%s), và trong đó không có token nào để giữ lại. Nếu "
     "%q không còn dùng được, hãy chạy 'yav login %s' để đăng nhập lại, hoặc 'yav rm %s'"},
    {MsgSessionDamagedStayed,
     "Không sửa được thư mục phiên %s của %q (%s); token của nó vẫn nằm nguyên trong đó, và lệnh "
     "yav tiếp theo sẽ thử lại"},
    {MsgSessionLoggedOut,
     "Phiên của %q đã kết thúc ở trạng thái đăng xuất. Profile vẫn giữ token cũ, có thể đã bị "
     "thu hồi khi đăng xuất: hãy chạy 'yav login %s' để đăng nhập lại, hoặc 'yav rm %s'"},
    {MsgNextShort, "Chuyển sang tài khoản đã lưu còn nhiều hạn mức nhất"},
    {MsgNextLong,
     "Chuyển, như 'yav <tên>', sang tài khoản đã lưu còn nhiều hạn mức nhất, theo số liệu "
     "status line ghi lại gần nhất, và chỉ khi nó còn nhiều hơn tài khoản đang dùng. Một tài "
     "khoản còn hạn mức khi mức dùng 5 giờ và mức dùng tuần đều dưới ngưỡng của 'yav auto' "
     "(95% nếu không đặt khác); khung đã qua giờ đặt lại được tính là chưa dùng. Phần còn lại "
     "là của khung eo hẹp hơn, nhân theo cỡ gói: Max 5x bằng năm lần Pro, Max 20x bằng hai "
     "mươi lần. Khi ngang nhau, ưu tiên mức dùng tuần thấp hơn, rồi giờ đặt lại sớm hơn. Tài "
     "khoản chưa từng thấy số liệu xếp sau những tài khoản còn hạn mức, trước những tài khoản "
     "đã hết; tài khoản đã bị rời đi khi chạm ngưỡng không được chọn lại cho đến khi khung đó "
     "bắt đầu lại. Nếu không, lệnh giữ nguyên và nói lý do, cùng tài khoản nào có lại hạn mức "
     "sớm nhất và lúc nào. Cần status line: xem 'yav statusline'.\nTrong một session 'yav "
     "run' hoặc 'yav shell' (trong Claude Code: ! yav next), lệnh chỉ chuyển riêng session đó "
     "sang tài khoản còn nhiều hạn mức nhất mà không session nào khác và không phải các tệp "
     "đang dùng chung; tài khoản bị rời đi được lưu trước. Claude Code ở đó tiếp tục bằng tài "
     "khoản mới từ tin nhắn kế tiếp. Trong 'yav run' của tài khoản đang dùng chung, lệnh chuyển "
     "các tệp dùng chung, kể cả của terminal đó.\n--auto là cách status line chạy lệnh này "
     "(xem 'yav auto'), cho tài khoản và khung mà nó thấy chạm ngưỡng: nếu lúc đó nơi ấy đã ở "
     "tài khoản khác, hoặc đã dưới ngưỡng, hoặc đã bị rời đi trong khung đó rồi, lệnh không "
     "làm gì."},
    {MsgStatuslineShort, "Hiện tài khoản và mức dùng trên status line của Claude Code"},
    {MsgStatuslineLong,
     "Claude Code chạy lệnh này sau mỗi tin nhắn và hiện dòng nó in ra: profile của tài khoản "
     "trong phiên, gói, mức dùng 5 giờ và tuần cùng giờ đặt lại. Lệnh cũng ghi số liệu mới nhất "
     "của từng tài khoản cho 'yav ls' và 'yav next'.\n'yav statusline --install' cài nó vào "
     "settings.json của Claude Code (sao lưu trước), trừ khi bạn đã có status line riêng."},
    {MsgStatuslineExInstall, "Cài vào Claude Code"},
    {MsgArgInstallFlag, "--install"},
    {MsgColUsage, "Mức dùng"},
    {MsgUsageFiveHour, "5h %s"},
    {MsgUsageWeek, "tuần %s"},
    {MsgUsageReset, "đã đặt lại"},
    {MsgAgeNow, "vừa xong"},
    {MsgAgeMinutes, "%d phút trước"},
    {MsgAgeHours, "%d giờ trước"},
    {MsgAgeDays, "%d ngày trước"},
    {MsgStatusNoAccount, "chưa đăng nhập"},
    {MsgStatusCutOff, "chuyển sang %s bị ngắt: hãy chạy yav"},
    {MsgStatusSwitching, "đang chuyển sang %s"},
    {MsgStatusResets, "(đặt lại lúc %s)"},
    {MsgErrStatusLineTaken,
     "%s đã có status line riêng của bạn nên yav không đụng tới; muốn thấy cả dòng của yav, hãy "
     "gọi 'yav statusline' trong lệnh của bạn, hoặc bỏ status line đó rồi thử lại"},
    {MsgErrSettingsReadOnly,
     "%s chỉ cho phép đọc, nên yav để nguyên nó; hãy cho phép ghi rồi thử lại, hoặc tự thêm dòng "
     "trạng thái của yav vào đó"},
    {MsgSettingsBackedUp, "Đã sao lưu settings của Claude Code vào %s"},
    {MsgStatusLineInstalled,
     "Status line của Claude Code giờ hiện tài khoản và mức dùng (%s); có hiệu lực từ tin nhắn "
     "tiếp theo"},
    {MsgNextReasonKnown, "còn nhiều hạn mức nhất: %s"},
    {MsgNextReasonWeighed, "còn nhiều hạn mức nhất theo cỡ gói (%s): %s"},
    {MsgNextReasonUnknown, "chưa từng thấy số liệu, và không tài khoản nào đã thấy còn hạn mức"},
    {MsgNextChose, "Chọn %q: %s"},
    {MsgNextStay, "Giữ %q: không tài khoản nào khác còn hạn mức"},
    {MsgNextStayAlone, "Giữ %q: chưa lưu tài khoản nào khác; thêm bằng 'yav login <email>'"},
    {MsgNextStayBest, "Giữ %q: nó còn nhiều hạn mức nhất: %s"},
    {MsgNextStayBusy, "Giữ %q: các tài khoản còn hạn mức đang được dùng ở nơi khác (%s)"},
    {MsgNextStayUntil, "Giữ %q: %s"},
    {MsgErrNextNone, "Chưa có tài khoản nào để chuyển; thêm bằng 'yav login <email>'"},
    {MsgNextStep5,
     "  5. Chạy 'yav statusline --install' để thấy tài khoản và mức dùng ngay trong Claude Code."},
    {MsgArgListFormat, "--json|--names"},
    {MsgArgJsonFlag, "--json"},
    {MsgExJson, "Cho script: một tài liệu JSON"},
    {MsgArgShell, "shell"},
    {MsgCompletionShort, "In script gợi ý bằng phím Tab cho một shell"},
    {MsgCompletionLong,
     "In script giúp shell gợi ý lệnh của yav, tên các profile và các giá trị của 'yav lang' "
     "khi bạn nhấn Tab. README hướng dẫn cách nạp nó trong từng shell."},
    {MsgCompletionExBash, "Trong ~/.bashrc"},
    {MsgCompletionExPowerShell, "Trong profile PowerShell của bạn"},
    {MsgErrUnknownShell, "Không có gợi ý cho %q; dùng bash, zsh, fish hoặc powershell"},
    {MsgNextStepCompletion,
     "  6. Để gợi ý bằng phím Tab trong PowerShell, thêm dòng này vào $PROFILE: yav completion "
     "powershell | Out-String | Invoke-Expression"},
    {MsgSessionMoved,
     "Session này đã chuyển từ %q sang %q: Claude Code ở đây dùng tài khoản đó từ tin nhắn kế "
     "tiếp, vẫn giữ cuộc trò chuyện; các terminal khác giữ tài khoản của chúng."},
    {MsgErrSessionMoved,
     "Session của %q giờ chạy bằng %q (do 'yav next' chuyển sang); hãy kết thúc session đó "
     "trước, hoặc chạy 'yav next' trong nó"},
    {MsgArgAutoFlag, "--auto"},
    {MsgArgOnOff, "on|off"},
    {MsgArgAtPercent, "--at N"},
    {MsgAutoShort, "Chuyển sang tài khoản còn nhiều hạn mức nhất khi một tài khoản dùng hết"},
    {MsgAutoLong,
     "Khi bật xoay vòng tự động, status line theo dõi mức dùng 5 giờ và mức dùng tuần mà Claude "
     "Code đưa cho nó. Khi một trong hai đạt ngưỡng (95% trừ khi --at N đặt mức khác), nó chạy "
     "'yav next --auto' cho session đó và trả về ngay: một session 'yav run' hoặc 'yav shell' "
     "chuyển riêng, còn Claude Code trên các tệp đang dùng chung thì chuyển cùng mọi Claude Code "
     "khác ở đó, mỗi cái từ tin nhắn kế tiếp, vẫn giữ cuộc trò chuyện. Nó chỉ chuyển sang tài "
     "khoản còn nhiều hạn mức hơn (xem 'yav next'), mỗi lần vượt ngưỡng một lần, không bao giờ "
     "khi đang có một lần chuyển chạy, và không quay lại tài khoản vừa rời cho đến khi khung đó "
     "bắt đầu lại; lần chuyển bạn làm sau đó, hay tài khoản bạn tự chuyển sang khi nó đã vượt "
     "ngưỡng, được giữ như bạn chọn. Status line hiện '→ <sang>' khi bắt đầu chuyển và '<từ> → "
     "<sang>' cho đến câu trả lời kế tiếp; sau một tin nhắn bị từ chối vì hết hạn mức, nó nhắc "
     "bạn gửi lại. Khi không có tài khoản nào để sang, nó cho biết tài khoản nào có lại hạn mức "
     "sớm nhất và lúc nào, rồi thử lại lúc đó.\n'yav auto' cho xem thiết lập và những lần "
     "chuyển gần nhất, bằng tay hay tự động. Mặc định tắt; cần status line (xem 'yav "
     "statusline')."},
    {MsgAutoExOn, "Bật, ở ngưỡng 95%"},
    {MsgAutoExAt, "Chuyển ở 90% thay vào đó"},
    {MsgAutoExShow, "Thiết lập và những lần chuyển gần nhất"},
    {MsgAutoIsOn,
     "Xoay vòng tự động đang bật: một session chuyển sang tài khoản còn nhiều hạn mức nhất khi "
     "mức dùng 5 giờ hoặc mức dùng tuần đạt %d%%."},
    {MsgAutoIsOff, "Xoay vòng tự động đang tắt."},
    {MsgAutoRecent, "Những lần chuyển gần nhất:"},
    {MsgAutoByHand, "bằng tay"},
    {MsgAutoEntry, "  %s  %s \u2192 %s (%s)"},
    {MsgAutoEntryNoRoom, "  %s  %s: %s (%s)"},
    {MsgAutoInSession, "trong session của %q"},
    {MsgErrAutoArgs, "Hãy dùng 'yav auto', 'yav auto on [--at N]' hoặc 'yav auto off'"},
    {MsgErrAutoPercent, "%q không phải là một phần trăm nguyên từ 1 đến 100"},
    {MsgStatusNoRoom, "không tài khoản nào còn hạn mức"},
    {MsgStatusNoRoomUntil, "không tài khoản nào còn hạn mức cho đến %s (%s)"},
    {MsgStatusRoomBusy, "các tài khoản còn hạn mức đang được dùng (%s)"},
    {MsgStatusSendAgain, "tin nhắn chưa được gửi: hãy gửi lại"},
});

}  // namespace yav::cli
