/*
 * Runs TCP_Server and StreamPeerTCP over real loopback sockets, with client and server mostly in
 * the same thread. A server listens on a free port, a client starts connecting, and the test polls
 * until the accepted peer and the expected status appear. Connecting and closing do not finish at
 * once, so the helpers poll with a bound instead of checking a single time. Once connected, the
 * typed StreamPeer calls carry data across the pair.
 */
#include "core/io/tcp_server.h"

#include "core/class_db.h"
#include "drivers/unix/net_socket_posix.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class TCPTest : public testing::Test {
protected:
	void SetUp() override {
		// Installs the POSIX sockets as the implementation, which must happen before a test
		// creates a server or peer.
		NetSocketPosix::make_default();
		ClassDB::register_class<StreamPeerTCP>();
		ClassDB::register_class<TCP_Server>();
	}

	// Tries ports 44000 to 44099 because some may be taken on the machine. Returns 0 when none
	// works, and callers must check for that.
	static int listen_on(const Ref<TCP_Server> &p_server, const IP_Address &p_bind = IP_Address("127.0.0.1")) {
		for (int port = 44000; port < 44100; port++) {
			if (p_server->listen(uint16_t(port), p_bind) == OK) {
				return port;
			}
		}
		return 0;
	}

	// Gives up after 2000 tries with 1 ms pauses, roughly two seconds at least, and returns a null
	// Ref so that a lost connection fails the test instead of hanging it.
	static Ref<StreamPeerTCP> wait_take(const Ref<TCP_Server> &p_server) {
		for (int i = 0; i < 2000; i++) {
			Ref<StreamPeerTCP> peer = p_server->take_connection();
			if (peer.is_valid()) {
				return peer;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return Ref<StreamPeerTCP>();
	}

	// Calls get_status again on each round, since that call is also what lets the peer notice a
	// finished connect or a remote close.
	static bool wait_status(const Ref<StreamPeerTCP> &p_peer, StreamPeerTCP::Status p_status) {
		for (int i = 0; i < 2000; i++) {
			if (p_peer->get_status() == p_status) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}
};

} // namespace

TEST_F(TCPTest, ConnectTransferAndClose) {
	QuietReports quiet;
	Ref<TCP_Server> server;
	server.instance();
	// Asking a server that does not listen, or one with nobody waiting, gives a null Ref.
	EXPECT_FALSE(server->take_connection().is_valid());
	const int port = listen_on(server);
	ASSERT_NE(port, 0);
	EXPECT_TRUE(server->is_listening());
	EXPECT_FALSE(server->take_connection().is_valid());

	Ref<StreamPeerTCP> client;
	client.instance();
	ASSERT_EQ(int(client->call("connect_to_host", "127.0.0.1", port)), OK);
	// The peer is already in use by the first attempt, whether or not that has finished.
	EXPECT_EQ(client->connect_to_host(IP_Address("127.0.0.1"), uint16_t(port)), ERR_ALREADY_IN_USE);
	ASSERT_TRUE(wait_status(client, StreamPeerTCP::STATUS_CONNECTED));
	EXPECT_EQ(String(client->get_connected_host()), "127.0.0.1");

	Ref<StreamPeerTCP> accepted = wait_take(server);
	ASSERT_TRUE(accepted.is_valid());
	EXPECT_EQ(accepted->get_status(), StreamPeerTCP::STATUS_CONNECTED);
	EXPECT_EQ(String(accepted->get_connected_host()), "127.0.0.1");
	EXPECT_NE(accepted->get_connected_port(), 0);
	accepted->set_no_delay(true);

	// Starts at -1 so that the 0 must have been written by the call. With nothing sent yet, a
	// partial read returns OK and 0 bytes instead of waiting.
	int count = -1;
	uint8_t buf[16];
	EXPECT_EQ(accepted->get_partial_data(buf, 0, count), OK);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(accepted->get_partial_data(buf, 16, count), OK);
	EXPECT_EQ(count, 0);

	client->put_32(1234);
	client->put_utf8_string("over tcp");
	EXPECT_EQ(accepted->get_32(), 1234);
	EXPECT_EQ(accepted->get_utf8_string(), "over tcp");

	// A large blocking transfer crosses the socket buffers in pieces.
	std::vector<uint8_t> big(1 << 20, 0x5A);
	// The writer needs its own thread: put_data blocks once the socket buffers are full, and 1 MiB
	// may not fit, so a single thread could wait forever with nobody reading.
	std::thread writer([&]() { client->put_data(big.data(), int(big.size())); });
	std::vector<uint8_t> got(big.size());
	EXPECT_EQ(accepted->get_data(got.data(), int(got.size())), OK);
	// Joined before the comparison and before the client is closed below, so the thread no longer
	// uses either.
	writer.join();
	EXPECT_EQ(got, big);

	client->disconnect_from_host();
	EXPECT_EQ(client->get_status(), StreamPeerTCP::STATUS_NONE);
	// The first read after the remote close reports end of file and resets the peer. The next read
	// then finds no connection and gives the general failure.
	EXPECT_EQ(accepted->get_data(buf, 4), ERR_FILE_EOF);
	EXPECT_EQ(accepted->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(accepted->get_data(buf, 4), FAILED);
}

TEST_F(TCPTest, RemoteCloseIsSeenByStatus) {
	Ref<TCP_Server> server;
	server.instance();
	const int port = listen_on(server);
	ASSERT_NE(port, 0);
	Ref<StreamPeerTCP> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host(IP_Address("127.0.0.1"), uint16_t(port)), OK);
	Ref<StreamPeerTCP> accepted = wait_take(server);
	ASSERT_TRUE(accepted.is_valid());
	ASSERT_TRUE(wait_status(client, StreamPeerTCP::STATUS_CONNECTED));
	accepted->disconnect_from_host();
	// No read is made here: polling the status alone must reveal the close.
	EXPECT_TRUE(wait_status(client, StreamPeerTCP::STATUS_NONE));
	EXPECT_FALSE(client->is_connected_to_host());
}

TEST_F(TCPTest, RefusalsAndServerErrors) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<StreamPeerTCP> peer;
	peer.instance();
	uint8_t buf[4];
	EXPECT_EQ(peer->get_data(buf, 4), FAILED);
	EXPECT_EQ(peer->put_data(buf, 4), FAILED);
	peer->set_no_delay(true);
	EXPECT_TRUE(capture.has_error("Condition \"!is_connected_to_host()\" is true."));
	// The .invalid domain is reserved and never resolves. The failed lookup must leave the peer
	// unconnected.
	EXPECT_EQ(int(peer->call("connect_to_host", "no-such-host.invalid", 80)), ERR_CANT_RESOLVE);
	EXPECT_EQ(peer->get_status(), StreamPeerTCP::STATUS_NONE);
	EXPECT_EQ(peer->connect_to_host(IP_Address(), 80), ERR_INVALID_PARAMETER);

	Ref<TCP_Server> server;
	server.instance();
	// Stopping a server that never listened must leave it able to listen.
	server->stop();
	const int port = listen_on(server);
	ASSERT_NE(port, 0);
	// The refused second listen must not disturb the socket already listening.
	EXPECT_EQ(server->listen(uint16_t(port)), ERR_ALREADY_IN_USE);
	EXPECT_TRUE(server->is_listening());
	Ref<TCP_Server> second;
	second.instance();
	// Here another server holds the port, so the refusal comes from the system's bind, and the
	// second server must not count itself as listening.
	EXPECT_EQ(second->listen(uint16_t(port), IP_Address("127.0.0.1")), ERR_ALREADY_IN_USE);
	EXPECT_FALSE(second->is_listening());
	EXPECT_EQ(int(second->call("listen", port, "not an address")), ERR_INVALID_PARAMETER);
}

TEST_F(TCPTest, DualStackServerTakesIPv6Clients) {
	Ref<TCP_Server> server;
	server.instance();
	// The wildcard address binds for IPv4 and IPv6 together, so a client on ::1 can connect.
	const int port = listen_on(server, IP_Address("*"));
	ASSERT_NE(port, 0);
	Ref<StreamPeerTCP> client;
	client.instance();
	ASSERT_EQ(client->connect_to_host(IP_Address("::1"), uint16_t(port)), OK);
	Ref<StreamPeerTCP> accepted = wait_take(server);
	ASSERT_TRUE(accepted.is_valid());
	// IPv6 addresses are written out in full, without the :: short form.
	EXPECT_EQ(String(accepted->get_connected_host()), "0:0:0:0:0:0:0:1");
	EXPECT_TRUE(wait_status(client, StreamPeerTCP::STATUS_CONNECTED));
}
