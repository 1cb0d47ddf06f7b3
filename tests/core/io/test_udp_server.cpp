/*
 * Runs PacketPeerUDP and UDPServer over loopback. Plain peers listen, send to a set destination
 * and answer the sender of the last packet. The server reads one shared socket in poll and sorts
 * datagrams by sender: a new sender becomes a pending peer, which take_connection hands out, and
 * later datagrams reach that peer. Nothing moves on the server without poll, so the tests
 * alternate polling and short sleeps, with a bound on each wait.
 */
#include "core/io/udp_server.h"

#include "core/class_db.h"
#include "drivers/unix/net_socket_posix.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

class UDPTest : public testing::Test {
protected:
	void SetUp() override {
		NetSocketPosix::make_default();
		ClassDB::register_class<PacketPeerUDP>();
		ClassDB::register_class<UDPServer>();
	}

	// Listens on the first free port of a small loopback range.
	static int listen_udp(const Ref<PacketPeerUDP> &p_peer, int p_size = 65536) {
		// Busy ports are expected while searching, so their reports are kept out of the output.
		QuietReports quiet;
		for (int port = 43000; port < 43100; port++) {
			if (p_peer->listen(port, IP_Address("127.0.0.1"), p_size) == OK) {
				return port;
			}
		}
		return 0;
	}

	static int listen_server(const Ref<UDPServer> &p_server) {
		QuietReports quiet;
		// A separate range from listen_udp, so that peers and servers do not compete for ports.
		for (int port = 43100; port < 43200; port++) {
			if (p_server->listen(uint16_t(port), IP_Address("127.0.0.1")) == OK) {
				return port;
			}
		}
		return 0;
	}

	// Waits, bounded, until the peer has the count of packets.
	static bool wait_packets(const Ref<PacketPeerUDP> &p_peer, int p_count) {
		for (int i = 0; i < 2000; i++) {
			if (p_peer->get_available_packet_count() >= p_count) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}

	static bool wait_server(const Ref<UDPServer> &p_server, int p_pending, int p_polls = 500) {
		for (int i = 0; i < p_polls; i++) {
			p_server->poll();
			if (p_server->is_connection_available() && p_pending <= 1) {
				return true;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
		}
		return false;
	}

	// The peer only gets a destination here. Its own local port is chosen by the system when it
	// first sends.
	static Ref<PacketPeerUDP> sender_to(int p_port) {
		Ref<PacketPeerUDP> peer;
		peer.instance();
		peer->set_dest_address(IP_Address("127.0.0.1"), p_port);
		return peer;
	}
};

} // namespace

TEST_F(UDPTest, SendReceiveWithSender) {
	QuietReports quiet;
	Ref<PacketPeerUDP> receiver;
	receiver.instance();
	// -1 marks a peer that has no open socket, as opposed to 0 for an empty queue.
	EXPECT_EQ(receiver->get_available_packet_count(), -1);
	const int port = listen_udp(receiver);
	ASSERT_NE(port, 0);
	EXPECT_TRUE(receiver->is_listening());
	const uint8_t *r = nullptr;
	int size = -1;
	ReportCapture capture;
	// An empty queue is a normal result while polling, so it gives an error code without a report.
	EXPECT_EQ(receiver->get_packet(&r, size), ERR_UNAVAILABLE);
	EXPECT_EQ(capture.count(), 0u);

	Ref<PacketPeerUDP> sender = sender_to(port);
	ASSERT_EQ(sender->put_var("hello"), OK);
	// An empty datagram is legal in UDP and must be counted and delivered as a packet of size 0.
	ASSERT_EQ(sender->put_packet(nullptr, 0), OK);
	ASSERT_TRUE(wait_packets(receiver, 2));
	Variant value;
	EXPECT_EQ(receiver->get_var(value), OK);
	EXPECT_EQ(String(value), "hello");
	// Address and port belong to the packet read last, so they are asked for after get_var.
	EXPECT_EQ(String(receiver->call("get_packet_ip")), "127.0.0.1");
	EXPECT_NE(receiver->get_packet_port(), 0);
	EXPECT_EQ(receiver->get_packet(&r, size), OK);
	EXPECT_EQ(size, 0);

	// The reply goes back to the sender's port.
	receiver->set_dest_address(receiver->get_packet_address(), receiver->get_packet_port());
	ASSERT_EQ(receiver->put_var(7), OK);
	ASSERT_TRUE(wait_packets(sender, 1));
	EXPECT_EQ(sender->get_var(value), OK);
	EXPECT_EQ(int(value), 7);
	EXPECT_EQ(receiver->get_max_packet_size(), 512);
}

TEST_F(UDPTest, ErrorsAndRefusals) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<PacketPeerUDP> peer;
	peer.instance();
	const uint8_t byte = 1;
	// No destination has been set, so there is nowhere to send.
	EXPECT_EQ(peer->put_packet(&byte, 1), ERR_UNCONFIGURED);
	EXPECT_TRUE(capture.has_error("Condition \"!peer_addr.is_valid()\" is true. Returned: ERR_UNCONFIGURED"));
	EXPECT_EQ(peer->listen(1, IP_Address()), ERR_INVALID_PARAMETER);
	EXPECT_EQ(int(peer->call("set_dest_address", "no-such-host.invalid", 9)), ERR_CANT_RESOLVE);
	EXPECT_EQ(peer->leave_multicast_group(IP_Address("224.0.0.1"), "lo"), ERR_UNCONFIGURED);

	ASSERT_NE(listen_udp(peer), 0);
	EXPECT_EQ(peer->listen(1), ERR_ALREADY_IN_USE);
	// UDP has no handshake: connecting only fixes the remote address, so this succeeds with nobody
	// on port 9.
	EXPECT_EQ(peer->connect_to_host(IP_Address("127.0.0.1"), 9), OK);
	EXPECT_TRUE(peer->is_connected_to_host());
	// The host resolves, so the bound call returns OK, but a connected peer keeps its address. The
	// refusal shows only in the report.
	EXPECT_EQ(int(peer->call("set_dest_address", "127.0.0.2", 9)), OK);
	EXPECT_TRUE(capture.has_error("Condition \"connected\" is true."));
	peer->close();
	EXPECT_FALSE(peer->is_connected_to_host());
	EXPECT_FALSE(peer->is_listening());
}

TEST_F(UDPTest, SmallRingsDropWhatDoesNotFit) {
	Ref<PacketPeerUDP> receiver;
	receiver.instance();
	// Size 100 gives a ring of 128 bytes: one 24-byte header and 100 bytes.
	const int port = listen_udp(receiver, 100);
	ASSERT_NE(port, 0);
	Ref<PacketPeerUDP> sender = sender_to(port);
	uint8_t payload[120] = {};
	// 120 bytes exceed the ring even when it is empty. The first 60 take 24 + 60 = 84 of the 128
	// bytes, which leaves 44, too few for another 84, so just one packet remains.
	sender->put_packet(payload, 120);
	sender->put_packet(payload, 60);
	sender->put_packet(payload, 60);
	ASSERT_TRUE(wait_packets(receiver, 1));
	// Gives the other datagrams time to arrive, so the count of 1 shows that they were dropped and
	// not merely late.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	EXPECT_EQ(receiver->get_available_packet_count(), 1);
	const uint8_t *r = nullptr;
	int size = 0;
	EXPECT_EQ(receiver->get_packet(&r, size), OK);
	EXPECT_EQ(size, 60);
}

TEST_F(UDPTest, ServerTurnsSendersIntoPeers) {
	QuietReports quiet;
	Ref<UDPServer> server;
	server.instance();
	{
		ReportCapture capture;
		// Polling before listen gives an error code but no report.
		EXPECT_EQ(server->poll(), ERR_UNCONFIGURED);
		EXPECT_EQ(capture.count(), 0u);
	}
	const int port = listen_server(server);
	ASSERT_NE(port, 0);
	EXPECT_TRUE(server->is_listening());

	Ref<PacketPeerUDP> a = sender_to(port);
	Ref<PacketPeerUDP> b = sender_to(port);
	a->put_var(1);
	a->put_var(2);
	b->put_var(3);
	// Set before the first poll: the datagrams wait in the system's socket until then, and the
	// limit acts when poll reads them.
	server->set_max_pending_connections(1);
	for (int i = 0; i < 200 && !server->is_connection_available(); i++) {
		server->poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// A last poll after a pause picks up late datagrams, so that both packets of the first sender
	// are queued and the second sender has been turned away.
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	server->poll();
	// One pending peer at most: the second sender's datagram is dropped.
	Ref<PacketPeerUDP> first = server->take_connection();
	ASSERT_TRUE(first.is_valid());
	EXPECT_FALSE(server->is_connection_available());
	// The limit counts peers, not packets, so both datagrams of one sender are kept, in order.
	EXPECT_EQ(first->get_available_packet_count(), 2);
	Variant value;
	first->get_var(value);
	EXPECT_EQ(int(value), 1);
	first->get_var(value);
	EXPECT_EQ(int(value), 2);

	// Taken peers are refused socket changes and reply on the shared socket.
	ReportCapture capture;
	// The socket belongs to the server and serves other peers too, so one peer may not reconnect
	// it or join groups with it.
	EXPECT_EQ(first->connect_to_host(IP_Address("127.0.0.1"), 1), ERR_LOCKED);
	EXPECT_EQ(first->join_multicast_group(IP_Address("224.0.0.1"), "lo"), ERR_LOCKED);
	EXPECT_EQ(first->put_var(9), OK);
	// The reply itself shows which sender the taken peer belongs to: the one that receives the 9.
	Ref<PacketPeerUDP> *from_first = nullptr;
	if (wait_packets(a, 1)) {
		from_first = &a;
	} else if (wait_packets(b, 1)) {
		from_first = &b;
	}
	ASSERT_NE(from_first, nullptr);
	EXPECT_EQ((*from_first)->get_var(value), OK);
	EXPECT_EQ(int(value), 9);

	// A later datagram of the other sender makes a new pending peer.
	Ref<PacketPeerUDP> &other = from_first == &a ? b : a;
	// The earlier pending peer has been taken, so there is room for one again, and being dropped
	// before does not bar this sender.
	other->put_var(4);
	for (int i = 0; i < 200 && !server->is_connection_available(); i++) {
		server->poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_TRUE(server->is_connection_available());

	EXPECT_EQ(server->call("set_max_pending_connections", -1).get_type(), Variant::NIL);
	EXPECT_TRUE(capture.has_error("Condition \"p_max < 0\" is true."));
	// Lowering the limit also discards peers already waiting, here the one just made pending.
	server->set_max_pending_connections(0);
	EXPECT_FALSE(server->is_connection_available());

	// After stop a taken peer lives on with a socket of its own.
	server->stop();
	// The peer loses its connected state but keeps the destination, so sending still works.
	EXPECT_FALSE(first->is_connected_to_host());
	EXPECT_EQ(first->put_var(10), OK);
}

TEST_F(UDPTest, ClosingATakenPeerForgetsIt) {
	Ref<UDPServer> server;
	server.instance();
	const int port = listen_server(server);
	ASSERT_NE(port, 0);
	Ref<PacketPeerUDP> sender = sender_to(port);
	sender->put_var(1);
	for (int i = 0; i < 500 && !server->is_connection_available(); i++) {
		server->poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	Ref<PacketPeerUDP> taken = server->take_connection();
	ASSERT_TRUE(taken.is_valid());
	taken->close();
	// Same sender, same port. If the server still remembered the closed peer, this datagram would
	// go to it and no new pending peer would appear.
	sender->put_var(2);
	for (int i = 0; i < 500 && !server->is_connection_available(); i++) {
		server->poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	EXPECT_TRUE(server->is_connection_available());
	// The server may go first; its peers are detached, not left dangling.
	server = Ref<UDPServer>();
	// Releasing the peer last makes its cleanup run when the server is already gone.
	taken = Ref<PacketPeerUDP>();
}
