/*
 * Exercises POSIX sockets and the Unix resolver over the loopback interface, with both ends of a
 * connection held in one thread. This works because the sockets that wait are made non-blocking
 * and waits go through poll with a limit, so a missing event fails a test instead of hanging it.
 * The fixture registers the POSIX implementation first, since NetSocket::create is how tests get
 * their sockets. Misuse is checked by the returned error and the captured report together.
 */
#include "drivers/unix/net_socket_posix.h"

#include "drivers/unix/ip_unix.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class NetSocketPosixTest : public testing::Test {
protected:
	// This must run before make, which gets its socket through the general NetSocket::create.
	void SetUp() override { NetSocketPosix::make_default(); }

	static Ref<NetSocket> make() { return Ref<NetSocket>(NetSocket::create()); }

	static Ref<NetSocket> open_socket(NetSocket::Type p_type, IP::Type p_ip_type) {
		Ref<NetSocket> sock = make();
		EXPECT_EQ(sock->open(p_type, p_ip_type), OK);
		return sock;
	}

	// A listening socket on the first free port of a small loopback range.
	static uint16_t listen_any_port(Ref<NetSocket> &r_server, IP::Type p_ip_type, const IP_Address &p_bind) {
		// Each try opens a new socket, because a failed bind closes the one it was called on.
		// Ports in use are expected, so their reports are silenced. A result of 0 means that no
		// port in the range was free.
		for (uint16_t port = 41000; port < 41100; port++) {
			r_server = open_socket(NetSocket::TYPE_TCP, p_ip_type);
			r_server->set_reuse_address_enabled(true);
			QuietReports quiet;
			if (r_server->bind(p_bind, port) == OK && r_server->listen(8) == OK) {
				return port;
			}
		}
		return 0;
	}

	// The limit turns an event that never comes into an error for the caller to assert on.
	static Error wait_for(const Ref<NetSocket> &p_sock, NetSocket::PollType p_type) {
		return p_sock->poll(p_type, 2000);
	}
};

} // namespace

TEST_F(NetSocketPosixTest, OpenChecksStateAndType) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<NetSocket> sock = make();
	ASSERT_TRUE(sock.is_valid());
	EXPECT_FALSE(sock->is_open());
	IP::Type bad = IP::Type(7);
	// A refused type leaves the socket closed, so the same object can still be opened with a valid
	// one.
	EXPECT_EQ(sock->open(NetSocket::TYPE_UDP, bad), ERR_INVALID_PARAMETER);
	IP::Type type = IP::TYPE_ANY;
	EXPECT_EQ(sock->open(NetSocket::TYPE_UDP, type), OK);
	EXPECT_EQ(sock->open(NetSocket::TYPE_UDP, type), ERR_ALREADY_IN_USE);
	EXPECT_TRUE(capture.has_error("Condition \"is_open()\" is true. Returned: ERR_ALREADY_IN_USE"));
	sock->close();
	// Closing a closed socket is allowed and reports nothing the caller must handle.
	sock->close();
	EXPECT_FALSE(sock->is_open());
}

TEST_F(NetSocketPosixTest, ClosedSocketOperationsReport) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<NetSocket> sock = make();
	uint8_t buf[4];
	int count = 0;
	IP_Address ip;
	uint16_t port = 0;
	EXPECT_EQ(sock->bind(IP_Address("*"), 0), ERR_UNCONFIGURED);
	EXPECT_EQ(sock->recv(buf, 4, count), ERR_UNCONFIGURED);
	EXPECT_EQ(sock->poll(NetSocket::POLL_TYPE_IN, 0), ERR_UNCONFIGURED);
	EXPECT_EQ(sock->get_available_bytes(), -1);
	EXPECT_FALSE(sock->accept(ip, port).is_valid());
	sock->set_blocking_enabled(false);
	// There is one report per call, in call order, so index 3 belongs to get_available_bytes, 4 to
	// accept and 5 to set_blocking_enabled, which returns nothing.
	ASSERT_EQ(capture.count(), 6u);
	EXPECT_EQ(capture.reports[0].error, "Condition \"!is_open()\" is true. Returned: ERR_UNCONFIGURED");
	EXPECT_EQ(capture.reports[0].file, "drivers/unix/net_socket_posix.cpp");
	EXPECT_EQ(capture.reports[3].error, "Condition \"!is_open()\" is true. Returned: -1");
	EXPECT_EQ(capture.reports[4].error, "Condition \"!is_open()\" is true. Returned: out");
	EXPECT_EQ(capture.reports[5].error, "Condition \"!is_open()\" is true.");
}

TEST_F(NetSocketPosixTest, BindChecksFamilyAndPortUse) {
	QuietReports quiet;
	ReportCapture capture;
	Ref<NetSocket> v4 = open_socket(NetSocket::TYPE_UDP, IP::TYPE_IPV4);
	// An address of the wrong family is refused without closing the socket, as the successful bind
	// below shows.
	EXPECT_EQ(v4->bind(IP_Address("::1"), 0), ERR_INVALID_PARAMETER);
	EXPECT_TRUE(capture.has_error("Condition \"!_can_use_ip(p_addr, true)\" is true. Returned: ERR_INVALID_PARAMETER"));
	EXPECT_EQ(v4->bind(IP_Address("*"), 0), OK);

	Ref<NetSocket> first;
	const uint16_t port = listen_any_port(first, IP::TYPE_IPV4, IP_Address("127.0.0.1"));
	ASSERT_NE(port, 0);
	Ref<NetSocket> second = open_socket(NetSocket::TYPE_TCP, IP::TYPE_IPV4);
	EXPECT_EQ(second->bind(IP_Address("127.0.0.1"), port), ERR_UNAVAILABLE);
	// When the system refuses the bind, the socket is closed, so a caller must open it again
	// before trying another port.
	EXPECT_FALSE(second->is_open());

	Ref<NetSocket> v6 = open_socket(NetSocket::TYPE_UDP, IP::TYPE_IPV6);
	int sent = 0;
	const uint8_t byte = 1;
	EXPECT_EQ(v6->connect_to_host(IP_Address("127.0.0.1"), 9), ERR_INVALID_PARAMETER);
	EXPECT_EQ(v6->set_broadcasting_enabled(true), ERR_UNAVAILABLE);
	// OK means only that the datagram was handed to the system; nobody has to listen on the port.
	EXPECT_EQ(v6->sendto(&byte, 1, sent, IP_Address("::1"), 9), OK);
	// This option belongs to streams. On a datagram socket it is reported and has no return value
	// to check.
	v6->set_tcp_no_delay_enabled(true);
	EXPECT_TRUE(capture.has_error("Condition \"!_is_stream\" is true."));
	v4->set_ipv6_only_enabled(true);
	EXPECT_TRUE(capture.has_error("Condition \"_ip_type == IP::TYPE_IPV4\" is true."));
}

TEST_F(NetSocketPosixTest, TcpConnectAcceptSendReceive) {
	Ref<NetSocket> server;
	const uint16_t port = listen_any_port(server, IP::TYPE_ANY, IP_Address("*"));
	ASSERT_NE(port, 0);
	// No client is waiting yet, so a blocking accept would never return.
	server->set_blocking_enabled(false);
	IP_Address peer_ip;
	uint16_t peer_port = 0;
	EXPECT_FALSE(server->accept(peer_ip, peer_port).is_valid());

	Ref<NetSocket> client = open_socket(NetSocket::TYPE_TCP, IP::TYPE_IPV4);
	client->set_blocking_enabled(false);
	// A non-blocking connect may finish at once or still be under way, which is ERR_BUSY. The
	// socket becomes writable when it is done, and repeating the call then answers OK.
	const Error connecting = client->connect_to_host(IP_Address("127.0.0.1"), port);
	EXPECT_TRUE(connecting == OK || connecting == ERR_BUSY);
	ASSERT_EQ(wait_for(client, NetSocket::POLL_TYPE_OUT), OK);
	EXPECT_EQ(client->connect_to_host(IP_Address("127.0.0.1"), port), OK);

	ASSERT_EQ(wait_for(server, NetSocket::POLL_TYPE_IN), OK);
	Ref<NetSocket> accepted = server->accept(peer_ip, peer_port);
	ASSERT_TRUE(accepted.is_valid());
	// The server takes both families, yet an IPv4 peer must appear in its plain dotted form.
	EXPECT_EQ(String(peer_ip), "127.0.0.1");
	EXPECT_NE(peer_port, 0);

	uint8_t buf[16];
	int count = 0;
	// Accepted sockets never block.
	EXPECT_EQ(accepted->recv(buf, sizeof(buf), count), ERR_BUSY);
	// With nothing to read, the count is -1, which keeps this case apart from the 0 of a closed
	// peer.
	EXPECT_EQ(count, -1);
	EXPECT_EQ(accepted->poll(NetSocket::POLL_TYPE_IN, 0), ERR_BUSY);

	int sent = 0;
	EXPECT_EQ(client->send(reinterpret_cast<const uint8_t *>("hello"), 5, sent), OK);
	EXPECT_EQ(sent, 5);
	ASSERT_EQ(wait_for(accepted, NetSocket::POLL_TYPE_IN), OK);
	// Asking for the available bytes does not consume them, so recv still gets all 5.
	EXPECT_EQ(accepted->get_available_bytes(), 5);
	EXPECT_EQ(accepted->recv(buf, sizeof(buf), count), OK);
	EXPECT_EQ(count, 5);
	EXPECT_EQ(memcmp(buf, "hello", 5), 0);

	client->close();
	// A peer's close makes the socket readable. The read then succeeds with 0 bytes, which is how
	// the end of a stream is told.
	ASSERT_EQ(wait_for(accepted, NetSocket::POLL_TYPE_IN), OK);
	EXPECT_EQ(accepted->recv(buf, sizeof(buf), count), OK);
	EXPECT_EQ(count, 0);
	// Writing to a closed peer fails without a signal.
	for (int i = 0; i < 4; i++) {
		// The first write after the close may still succeed, and a later one fails once the peer's
		// refusal has arrived. The results are therefore not checked: the process only has to
		// survive.
		accepted->send(buf, 1, sent);
	}
}

TEST_F(NetSocketPosixTest, UdpDualStackPeekAndSenders) {
	Ref<NetSocket> receiver = open_socket(NetSocket::TYPE_UDP, IP::TYPE_ANY);
	receiver->set_blocking_enabled(false);
	uint16_t port = 0;
	for (uint16_t p = 42000; p < 42100 && port == 0; p++) {
		QuietReports quiet;
		if (receiver->bind(IP_Address("*"), p) == OK) {
			port = p;
		} else {
			// The failed bind closed the old socket, so a new one is opened, and it needs its
			// non-blocking mode set again.
			receiver = open_socket(NetSocket::TYPE_UDP, IP::TYPE_ANY);
			receiver->set_blocking_enabled(false);
		}
	}
	ASSERT_NE(port, 0);

	Ref<NetSocket> sender = open_socket(NetSocket::TYPE_UDP, IP::TYPE_ANY);
	int sent = 0;
	ASSERT_EQ(sender->sendto(reinterpret_cast<const uint8_t *>("abc"), 3, sent, IP_Address("127.0.0.1"), port), OK);
	ASSERT_EQ(wait_for(receiver, NetSocket::POLL_TYPE_IN), OK);

	uint8_t buf[8];
	int count = 0;
	IP_Address from;
	uint16_t from_port = 0;
	// The final true only peeks: the datagram stays queued, so the next call returns the same 3
	// bytes. The third call finds the queue empty.
	EXPECT_EQ(receiver->recvfrom(buf, sizeof(buf), count, from, from_port, true), OK);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(receiver->recvfrom(buf, sizeof(buf), count, from, from_port), OK);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(memcmp(buf, "abc", 3), 0);
	EXPECT_EQ(String(from), "127.0.0.1");
	EXPECT_EQ(receiver->recvfrom(buf, sizeof(buf), count, from, from_port), ERR_BUSY);

	// The same two sockets now carry IPv6, which shows that TYPE_ANY serves both families. The
	// sender's address is written with all its zero groups.
	ASSERT_EQ(sender->sendto(reinterpret_cast<const uint8_t *>("v6"), 2, sent, IP_Address("::1"), port), OK);
	ASSERT_EQ(wait_for(receiver, NetSocket::POLL_TYPE_IN), OK);
	EXPECT_EQ(receiver->recvfrom(buf, sizeof(buf), count, from, from_port), OK);
	EXPECT_EQ(String(from), "0:0:0:0:0:0:0:1");
}

TEST_F(NetSocketPosixTest, MulticastInterfaceByName) {
	IP_Unix::make_default();
	IP *ip = IP::create();
	ASSERT_NE(ip, nullptr);
	{
		QuietReports quiet;
		ReportCapture capture;
		Ref<NetSocket> v4 = open_socket(NetSocket::TYPE_UDP, IP::TYPE_IPV4);
		// The group address is valid for this socket, so the refusal comes from the unknown
		// interface name, which yields no address.
		EXPECT_EQ(v4->join_multicast_group(IP_Address("224.0.0.251"), "no-such-if"), ERR_INVALID_PARAMETER);
		EXPECT_TRUE(capture.has_error("Condition \"!if_ip.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER"));
		// Here the interface is real, but ::1 does not fit an IPv4 socket.
		EXPECT_EQ(v4->join_multicast_group(IP_Address("::1"), "lo"), ERR_INVALID_PARAMETER);
	}
	memdelete(ip);
}

TEST_F(NetSocketPosixTest, UnixResolverAndInterfaces) {
	IP_Unix::make_default();
	IP *ip = IP::create();
	ASSERT_NE(ip, nullptr);
	EXPECT_EQ(String(ip->resolve_hostname("127.0.0.1", IP::TYPE_ANY)), "127.0.0.1");
	// Asking for IPv4 fixes the answer, as localhost may also stand for ::1.
	EXPECT_EQ(String(ip->resolve_hostname("localhost", IP::TYPE_IPV4)), "127.0.0.1");
	{
		QuietReports quiet;
		ReportCapture capture;
		// The invalid top-level domain is reserved and never resolves, so this fails with or
		// without a network.
		EXPECT_FALSE(ip->resolve_hostname("no-such-host.invalid", IP::TYPE_IPV4).is_valid());
		EXPECT_TRUE(capture.has_error("getaddrinfo failed! Cannot resolve hostname."));
	}
	Map<String, IP::LocalInterface> interfaces;
	ip->get_local_interfaces(&interfaces);
	Map<String, IP::LocalInterface>::Element *lo = interfaces.find("lo");
	ASSERT_NE(lo, nullptr);
	EXPECT_EQ(lo->value().friendly_name, "lo");
	// The index is kept as text, and the system numbers interfaces from 1, so 0 would mean that it
	// was not found.
	EXPECT_GT(lo->value().index.to_int(), 0);
	bool has_loopback = false;
	// The loopback interface may also carry ::1, and the order is not fixed, so the whole list is
	// searched.
	for (List<IP_Address>::Element *a = lo->value().addresses.front(); a; a = a->next()) {
		has_loopback = has_loopback || String(a->get()) == "127.0.0.1";
	}
	EXPECT_TRUE(has_loopback);
	memdelete(ip);
}
