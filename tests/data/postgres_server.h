// A PostgreSQL server of a test's own, in a folder of its own and listening
// on a Unix socket only (run as the postgres user when the test runs as
// root), with an empty database "cadastro".
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/database.h"
#include "tests/dialogue/process.h"

namespace data_test {

namespace fs = std::filesystem;
using dialogue_test::Outcome;
using dialogue_test::TempDir;

// A server of the test's own, stopped with the object.
class Server {
 public:
  // `options`: more of the server's settings, "-c name=value ...".
  explicit Server(std::string options = "") : options_(std::move(options)) {
    if (geteuid() == 0) {
      const passwd* pg = getpwnam("postgres");
      EXPECT_NE(pg, nullptr) << "no postgres user to run the server as";
      if (pg != nullptr) fs::permissions(dir_.path(), fs::perms::all);
      as_owner_ = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    }
    ok_ = tool({PG_BIN "/initdb", "-D", data(), "-A", "trust", "-U", "postgres", "-E", "UTF8",
                "--locale=C"}) &&
          start() && create_database();
  }
  ~Server() { stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }
  [[nodiscard]] std::string uri(std::string_view db = "cadastro",
                                std::string_view user = "postgres") const {
    return "postgresql:///" + std::string(db) + "?host=" + dir_.path() +
           "&user=" + std::string(user);
  }
  bool start() {
    return tool({PG_BIN "/pg_ctl", "-D", data(), "-l", dir_.path() + "/server.log", "-w", "-o",
                 "-c listen_addresses='' -k " + dir_.path() + " " + options_, "start"});
  }
  bool stop() { return tool({PG_BIN "/pg_ctl", "-D", data(), "-m", "fast", "-w", "stop"}); }

 private:
  [[nodiscard]] std::string data() const { return dir_.path() + "/data"; }
  bool tool(std::vector<std::string> args) {
    args.insert(args.begin(), as_owner_.begin(), as_owner_.end());
    const Outcome r = dialogue_test::run(args);
    EXPECT_EQ(r.status, 0) << args[as_owner_.size()] << ": " << r.out << r.err;
    return r.status == 0;
  }
  bool create_database() {
    const auto admin = appdata::open(uri("postgres"));
    EXPECT_TRUE(admin) << admin.error();
    return admin && (*admin)->run_script("CREATE DATABASE cadastro");
  }

  TempDir dir_;
  std::string options_;
  std::vector<std::string> as_owner_;
  bool ok_ = false;
};
}  // namespace data_test
