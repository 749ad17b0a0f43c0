// A loopback stand-in for Anthropic's Messages API, and the network
// namespace it shares with the program it starts (the real Claude Code, in
// the tests that talk to one):
//
//   yav_messages_api <log> <figures> -- <program> [args...]
//
// It gives itself a network namespace of its own (inside a user namespace
// of its own where the system allows no other), in which only the loopback
// interface is up, listens on a free port of 127.0.0.1 there, and starts the
// program with ANTHROPIC_BASE_URL naming that port. So nothing the program
// sends can leave the machine, and the port can never be another's. It
// exits with the program's exit status once everything the program started
// has ended, and passes a hang-up or SIGTERM on to it.
//
// Each request gets one line in <log>: the method, the path, whether it
// asked for a stream, and the bearer token it carried ("-" for none),
// separated by tabs. The tokens are the test's own fake ones.
//
// Every reply carries the rate-limit headers from which Claude Code takes
// the figures it hands its status line. <figures>, read again for each
// request, gives them per token, one line each: "<token> <5h> <7d>", the
// two utilizations as fractions (0.97 for 97 %), and "limit" after them for
// an account at its 5-hour limit, whose requests are refused with a 429 as
// the service refuses them; "*" stands for any other token. A request whose
// token no line names gets no such headers. A streamed request gets a short
// SSE reply saying "Answer <n>", where n counts the streamed answers.
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string logPath, figuresPath;
std::mutex logMutex;
std::atomic<int> answers{0};

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "yav_messages_api: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(125);
}

bool writeText(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// A network namespace needs CAP_SYS_ADMIN; without it, a user namespace of
// its own gives the process that over a namespace it makes, with its user
// and group mapped to themselves so that files it writes stay theirs.
void enterOwnNetwork() {
  if (::unshare(CLONE_NEWNET) == 0) return;
  if (errno != EPERM) die("unshare");
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) die("unshare of a user namespace");
  if (!writeText("/proc/self/setgroups", "deny") ||
      !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
      !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
    die("mapping the user");
  }
}

void loopbackUp() {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) die("socket");
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  if (::ioctl(s, SIOCGIFFLAGS, &req) != 0) die("reading the loopback's flags");
  req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
  if (::ioctl(s, SIOCSIFFLAGS, &req) != 0) die("bringing the loopback up");
  ::close(s);
}

int listenOnLoopback(int& port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) die("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) die("bind");
  if (::listen(s, 16) != 0) die("listen");
  socklen_t len = sizeof addr;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) die("getsockname");
  port = ntohs(addr.sin_port);
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

struct Request {
  std::string method, path, token, body;
  bool keepAlive = true;
};

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() { ::close(fd_); }

  // False when the peer closed the connection or sent what is no request.
  bool read(Request& req) {
    std::size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    std::istringstream head(buf_.substr(0, end));
    buf_.erase(0, end + 4);
    std::string line;
    if (!std::getline(head, line)) return false;
    std::istringstream first(line);
    std::string version;
    first >> req.method >> req.path >> version;
    req.keepAlive = version != "HTTP/1.0";
    std::size_t length = 0;
    bool chunked = false;
    while (std::getline(head, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = lower(line.substr(0, colon));
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      if (name == "authorization" && lower(value).rfind("bearer ", 0) == 0) {
        req.token = value.substr(7);
      } else if (name == "content-length") {
        length = std::strtoul(value.c_str(), nullptr, 10);
      } else if (name == "transfer-encoding") {
        chunked = lower(value).find("chunked") != std::string::npos;
      } else if (name == "connection") {
        req.keepAlive = lower(value) != "close";
      }
    }
    return chunked ? readChunked(req.body) : readBytes(length, req.body);
  }

  bool send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  bool fill() {
    char chunk[16384];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
  bool readBytes(std::size_t n, std::string& out) {
    while (buf_.size() < n) {
      if (!fill()) return false;
    }
    out += buf_.substr(0, n);
    buf_.erase(0, n);
    return true;
  }
  bool readLine(std::string& out) {
    std::size_t end;
    while ((end = buf_.find("\r\n")) == std::string::npos) {
      if (!fill()) return false;
    }
    out = buf_.substr(0, end);
    buf_.erase(0, end + 2);
    return true;
  }
  bool readChunked(std::string& out) {
    for (;;) {
      std::string size;
      if (!readLine(size)) return false;
      std::size_t n = std::strtoul(size.c_str(), nullptr, 16);
      if (n == 0) {
        std::string trailer;
        do {
          if (!readLine(trailer)) return false;
        } while (!trailer.empty());
        return true;
      }
      std::string crlf;
      if (!readBytes(n, out) || !readLine(crlf)) return false;
    }
  }

  int fd_;
  std::string buf_;
};

// Whether a JSON body asks for a stream: "stream" followed by true.
bool wantsStream(const std::string& body) {
  for (std::size_t at = body.find("\"stream\""); at != std::string::npos;
       at = body.find("\"stream\"", at + 1)) {
    std::size_t i = at + 8;
    while (i < body.size() && (body[i] == ' ' || body[i] == ':')) ++i;
    if (body.compare(i, 4, "true") == 0) return true;
  }
  return false;
}

// The first "model" string of a JSON body, which the reply names back.
std::string modelOf(const std::string& body) {
  std::size_t at = body.find("\"model\"");
  if (at == std::string::npos) return "claude-sonnet-4-5";
  std::size_t open = body.find('"', body.find(':', at) + 1);
  std::size_t close = open == std::string::npos ? open : body.find('"', open + 1);
  if (close == std::string::npos) return "claude-sonnet-4-5";
  return body.substr(open + 1, close - open - 1);
}

// What the figures file says of a token; none when no line names it.
struct Figures {
  bool any = false;
  std::string fiveHour, sevenDay;
  bool atLimit = false;
};

Figures figuresOf(const std::string& token) {
  std::ifstream in(figuresPath);
  std::string line, chosen;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string who;
    words >> who;
    if (who == token) {
      chosen = line;
      break;
    }
    if (who == "*" && chosen.empty()) chosen = line;
  }
  Figures f;
  std::istringstream words(chosen);
  std::string who, limit;
  f.any = static_cast<bool>(words >> who >> f.fiveHour >> f.sevenDay);
  f.atLimit = (words >> limit) && limit == "limit";
  return f;
}

// When each token's windows start afresh. A window starts at its
// account's first use in it and keeps its reset time until then, as
// Anthropic's do, so each token gets its own, a minute apart, fixed from
// its first answer on.
std::pair<std::time_t, std::time_t> resetsOf(const std::string& token) {
  static std::mutex mutex;
  static std::map<std::string, std::pair<std::time_t, std::time_t>> resets;
  std::lock_guard<std::mutex> hold(mutex);
  auto it = resets.find(token);
  if (it == resets.end()) {
    const std::time_t now = std::time(nullptr);
    const std::time_t apart = 60 * static_cast<std::time_t>(resets.size());
    it = resets.emplace(token, std::pair{now + 2 * 3600 + apart, now + 3 * 86400 + apart}).first;
  }
  return it->second;
}

std::string rateLimitHeaders(const std::string& token, const Figures& f) {
  if (!f.any) return "";
  const auto [fiveHourReset, sevenDayReset] = resetsOf(token);
  std::string out = std::string("anthropic-ratelimit-unified-status: ") +
                    (f.atLimit ? "rejected" : "allowed") + "\r\n";
  if (f.atLimit) out += "anthropic-ratelimit-unified-representative-claim: five_hour\r\n";
  return out + "anthropic-ratelimit-unified-5h-utilization: " + f.fiveHour +
         "\r\nanthropic-ratelimit-unified-5h-reset: " + std::to_string(fiveHourReset) +
         "\r\nanthropic-ratelimit-unified-7d-utilization: " + f.sevenDay +
         "\r\nanthropic-ratelimit-unified-7d-reset: " + std::to_string(sevenDayReset) + "\r\n";
}

std::string event(const std::string& name, const std::string& data) {
  return "event: " + name + "\ndata: " + data + "\n\n";
}

std::string reply(const Request& req) {
  bool stream = wantsStream(req.body);
  {
    std::lock_guard<std::mutex> hold(logMutex);
    std::ofstream(logPath, std::ios::app)
        << req.method << '\t' << req.path << '\t' << (stream ? "stream" : "single") << '\t'
        << (req.token.empty() ? "-" : req.token) << std::endl;
  }
  std::string head = "HTTP/1.1 200 OK\r\nrequest-id: req_standin\r\n";
  if (req.path.rfind("/v1/messages", 0) != 0) {
    // A HEAD (Claude Code's check that the server is there) gets no body.
    std::string body = req.method == "HEAD" ? "" : "{}";
    return head +
           "content-type: application/json\r\ncontent-length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }
  const Figures figures = figuresOf(req.token);
  if (figures.atLimit) {
    // As the service refuses a request at the account's limit.
    std::string body =
        "{\"type\":\"error\",\"error\":{\"type\":\"rate_limit_error\",\"message\":\"This "
        "request would exceed your account's rate limit. Please try again later.\"}}";
    return "HTTP/1.1 429 Too Many Requests\r\nrequest-id: req_standin\r\n" +
           rateLimitHeaders(req.token, figures) +
           "content-type: application/json\r\ncontent-length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
  }
  head += rateLimitHeaders(req.token, figures);
  const std::string model = modelOf(req.body);
  const std::string usage = "\"usage\":{\"input_tokens\":8,\"output_tokens\":4}";
  std::string body;
  if (stream) {
    const std::string text = "Answer " + std::to_string(++answers);
    body = event("message_start",
                 "{\"type\":\"message_start\",\"message\":{\"id\":\"msg_standin\",\"type\":"
                 "\"message\",\"role\":\"assistant\",\"model\":\"" +
                     model + "\",\"content\":[],\"stop_reason\":null,\"stop_sequence\":null," +
                     usage + "}}") +
           event("content_block_start",
                 "{\"type\":\"content_block_start\",\"index\":0,\"content_block\":{\"type\":"
                 "\"text\",\"text\":\"\"}}") +
           event("content_block_delta",
                 "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":"
                 "\"text_delta\",\"text\":\"" +
                     text + "\"}}") +
           event("content_block_stop", "{\"type\":\"content_block_stop\",\"index\":0}") +
           event("message_delta",
                 "{\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\","
                 "\"stop_sequence\":null},\"usage\":{\"output_tokens\":4}}") +
           event("message_stop", "{\"type\":\"message_stop\"}");
    head += "content-type: text/event-stream\r\ncache-control: no-cache\r\n";
  } else {
    body = "{\"id\":\"msg_standin\",\"type\":\"message\",\"role\":\"assistant\",\"model\":\"" +
           model +
           "\",\"content\":[{\"type\":\"text\",\"text\":\"Answer\"}],\"stop_reason\":\"end_"
           "turn\",\"stop_sequence\":null," +
           usage + "}";
    head += "content-type: application/json\r\n";
  }
  return head + "content-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void serve(int fd) {
  Connection conn(fd);
  Request req;
  while (conn.read(req)) {
    if (!conn.send(reply(req)) || !req.keepAlive) return;
    req = Request{};
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: yav_messages_api <log> <figures> -- <program> [args...]\n");
    return 2;
  }
  logPath = argv[1];
  figuresPath = argv[2];
  enterOwnNetwork();
  loopbackUp();
  int port = 0;
  int listener = listenOnLoopback(port);

  // What the program leaves running (a status line's detached command) is
  // this process's to wait for, so that when it has gone, all it started
  // has gone too, and the test's home is free.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t parent = ::getpid();
  pid_t child = ::fork();
  if (child < 0) die("fork");
  if (child == 0) {
    // A test that ends this process outright must not leave the program
    // running on in a home that is about to go.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(125);
    std::string url = "http://127.0.0.1:" + std::to_string(port);
    ::setenv("ANTHROPIC_BASE_URL", url.c_str(), 1);
    ::execvp(argv[4], argv + 4);
    die(std::string("starting ") + argv[4]);
  }
  // The terminal's keys are the program's. Its hang-up and an end asked
  // for are passed on to it. The serving threads take the mask too, so
  // that the signals come to the loop below alone.
  ::signal(SIGINT, SIG_IGN);
  ::signal(SIGQUIT, SIG_IGN);
  sigset_t waitFor;
  sigemptyset(&waitFor);
  for (int sig : {SIGCHLD, SIGHUP, SIGTERM}) sigaddset(&waitFor, sig);
  ::pthread_sigmask(SIG_BLOCK, &waitFor, nullptr);
  std::thread([listener] {
    for (;;) {
      int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      std::thread(serve, fd).detach();
    }
  }).detach();
  int status = 0;
  bool childRuns = true;
  for (;;) {
    // A child that ended before the mask was set sent its SIGCHLD to no one.
    int st;
    pid_t ended;
    while ((ended = ::waitpid(-1, &st, WNOHANG)) > 0) {
      if (ended == child) {
        status = st;
        childRuns = false;
      }
    }
    if (ended < 0 && errno == ECHILD) break;
    int sig = ::sigwaitinfo(&waitFor, nullptr);
    if ((sig == SIGHUP || sig == SIGTERM) && childRuns) ::kill(child, sig);
  }
  // The serving threads may still be at work: no exit handlers under them.
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}
