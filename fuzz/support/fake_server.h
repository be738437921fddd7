// A server whose replies are held in memory: while one is installed, every connection the
// network clients open is the next of its scripts, delivered whole and then closed.
#pragma once

#include <string_view>
#include <vector>

namespace fuzz {

class fake_server {
  public:
    /// `replies[i]` is what the i-th connection receives; later connections fail.
    explicit fake_server(std::vector<std::string_view> replies);
    ~fake_server();
    fake_server(const fake_server &) = delete;
    fake_server &operator=(const fake_server &) = delete;

  private:
    std::vector<int> peers_;  // the server's ends, open until the client's requests are sent
};

}  // namespace fuzz
