// The fake cloud as a process of its own, for end-to-end scripts: serves the fake's
// endpoints on 127.0.0.1 (port chosen by the system), writes its base address to the
// file named on the command line once it listens, and runs until SIGTERM or SIGINT.
// The script drives it over loopback through "control/" endpoints:
//   POST control/ws/send[?name=N&value=V]  body: a text frame for every open socket
//                                          (or those whose upgrade query had N=V)
//   POST control/ws/close                  closes every open socket from the server
//   GET  control/ws/frames                 the frames the clients sent
//   GET  control/requests[?path=P]         the requests so far (method, path, query)
//   POST control/account?email=E&password=P&mid=M  adds an e-mail account (mid optional)
//   POST control/relay/login?cid=C&type=T&email=E  sends the relay C a login notice
//                                          whose code signs in E
//   POST control/sync/account?cookie=C&mid=M  lets the cookie C sync the records of M
//   POST control/sync/put?kind=K&mid=M     body: a record (K: data, event or note) as
//                                          another device uploaded it
//   POST control/fault?path=P&hold=1[&times=N]  holds the next N (default 1) answers of P
//   GET  control/held?path=P               how many answers of P are held
//   POST control/release?path=P            sends the held answers of P
// The account endpoints are those of FakeAccountCloud, the sync ones those of FakeSyncPeer.
// Every control answer is a JSON object.
//
//   fake_cloud_runner <base-url file>
#include <glib-unix.h>
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "service/stop_signals.h"
#include "fakes/fake_account_cloud.h"
#include "fakes/fake_cloud.h"
#include "fakes/fake_sync_peer.h"

namespace {

using moravin::test::FakeCloud;
using moravin::test::FakeReply;
using moravin::test::FakeRequest;
using nlohmann::ordered_json;

void addControl(FakeCloud& cloud, moravin::test::FakeAccountCloud& accounts) {
  cloud.on("POST", "control/account", [&accounts](const FakeRequest& r) {
    const auto user = accounts.addAccount(r.queryValue("email").value_or(""), r.queryValue("password").value_or(""),
                                          r.queryValue("mid").value_or(""));
    return FakeReply::json({{"cookie", moravin::test::FakeAccountCloud::cookieOf(user.uMid)}});
  });
  cloud.on("POST", "control/relay/login", [&accounts](const FakeRequest& r) {
    std::size_t sent = 0;
    (void)accounts.issueRelayLogin(r.queryValue("cid").value_or(""), r.queryValue("type").value_or(""),
                                   r.queryValue("email").value_or(""), &sent);
    return FakeReply::json({{"sent", sent}});
  });
  cloud.on("POST", "control/ws/send", [&cloud](const FakeRequest& r) {
    const std::size_t sent = cloud.wsSend(r.body, r.queryValue("name").value_or(""), r.queryValue("value").value_or(""));
    return FakeReply::json({{"sent", sent}});
  });
  cloud.on("POST", "control/ws/close", [&cloud](const FakeRequest&) {
    return FakeReply::json({{"closed", cloud.wsClose()}});
  });
  cloud.on("GET", "control/ws/frames", [&cloud](const FakeRequest&) {
    return FakeReply::json({{"frames", cloud.wsFrames()}});
  });
  cloud.on("GET", "control/requests", [&cloud](const FakeRequest& r) {
    const auto only = r.queryValue("path");
    ordered_json list = ordered_json::array();
    for (const FakeRequest& seen : cloud.requests()) {
      if (seen.path.rfind("control/", 0) == 0 || (only && seen.path != *only)) continue;
      ordered_json query = ordered_json::object();
      for (const auto& [name, value] : seen.query) query[name] = value;
      list.push_back({{"method", seen.method}, {"path", seen.path}, {"query", query}});
    }
    return FakeReply::json({{"count", list.size()}, {"requests", list}});
  });
}

// The sync side. A release waits for the server's thread, which runs these handlers: it
// is handed to the main loop instead.
void addSyncControl(FakeCloud& cloud, moravin::test::FakeSyncPeer& peer) {
  cloud.on("POST", "control/sync/account", [&peer](const FakeRequest& r) {
    peer.addAccount(r.queryValue("cookie").value_or(""), r.queryValue("mid").value_or(""));
    return FakeReply::json({{"added", true}});
  });
  cloud.on("POST", "control/sync/put", [&peer](const FakeRequest& r) {
    const std::string kind = r.queryValue("kind").value_or("");
    const std::string mid = r.queryValue("mid").value_or("");
    ordered_json record = ordered_json::parse(r.body, nullptr, false);
    if (!record.is_object()) return FakeReply::json({{"error", "the body is not a JSON object"}});
    std::int64_t time = 0;
    if (kind == "data") {
      time = peer.putDayItem(mid, std::move(record));
    } else if (kind == "event") {
      time = peer.putEvent(mid, std::move(record));
    } else if (kind == "note") {
      time = peer.putNote(mid, std::move(record));
    } else {
      return FakeReply::json({{"error", "unknown kind"}});
    }
    return FakeReply::json({{"time", time}});
  });
  cloud.on("POST", "control/fault", [&cloud](const FakeRequest& r) {
    moravin::test::Fault fault;
    fault.hold = r.queryValue("hold").value_or("") == "1";
    cloud.fault(r.queryValue("path").value_or(""), fault, std::atoi(r.queryValue("times").value_or("1").c_str()));
    return FakeReply::json({{"set", true}});
  });
  cloud.on("GET", "control/held", [&cloud](const FakeRequest& r) {
    return FakeReply::json({{"count", cloud.heldCount(r.queryValue("path").value_or(""))}});
  });
  cloud.on("POST", "control/release", [&cloud](const FakeRequest& r) {
    struct Job {
      FakeCloud* cloud;
      std::string path;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* job = static_cast<Job*>(data);
          job->cloud->release(job->path);
          return G_SOURCE_REMOVE;
        },
        new Job{&cloud, r.queryValue("path").value_or("")}, [](gpointer data) { delete static_cast<Job*>(data); });
    return FakeReply::json({{"released", true}});
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_cloud_runner <base-url file>\n");
    return 2;
  }
  // Taken before the fake listens: a script that can reach it may stop it at once.
  moravin::service::StopSignals stopSignals;
  FakeCloud cloud;
  moravin::test::FakeAccountCloud account(cloud);
  addControl(cloud, account);
  moravin::test::FakeSyncPeer peer(cloud);
  addSyncControl(cloud, peer);
  // Renamed into place, so a script polling for the file never reads half of it.
  {
    std::ofstream out(std::string(argv[1]) + ".tmp");
    out << cloud.baseUrl() << "\n";
  }
  if (std::rename((std::string(argv[1]) + ".tmp").c_str(), argv[1]) != 0) return 1;
  stopSignals.run();
  return 0;
}
