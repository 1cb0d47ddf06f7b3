/*
 * Moves datagrams between a non-blocking UDP socket and a byte ring. _poll() drains the socket
 * into the ring through store_packet(), and get_packet() takes one record out, leaving its sender
 * in packet_ip and packet_port. A peer attached to a UDPServer shares the server's socket for
 * sending but does not read it, since its datagrams come in by store_packet(). Sending goes
 * straight to the socket, which put_packet() opens on first use. queue_count must match the number
 * of records in the ring, so both are reset together.
 */
#include "core/io/packet_peer_udp.h"

#include "core/io/udp_server.h"
#include "core/method_bind_ext.inc"

#include <cstring>

static const char *const UDP_FILE = "core/io/packet_peer_udp.cpp";

// Expands to a bare if block, so use it as a whole statement, not as the body of an if that has an
// else. The line number reported is that of the use.
#define UDP_FAIL_V(m_function, m_cond, m_retval, m_text)                                                        \
	if (unlikely(m_cond)) {                                                                                     \
		report_error(m_function, UDP_FILE, __LINE__, "Condition \"" m_text "\" is true. Returned: " #m_retval); \
		return m_retval;                                                                                        \
	}

#define UDP_FAIL(m_function, m_cond, m_text)                                               \
	if (unlikely(m_cond)) {                                                                \
		report_error(m_function, UDP_FILE, __LINE__, "Condition \"" m_text "\" is true."); \
		return;                                                                            \
	}

// Record header in the ring: sender address, port and payload length.
static const int RECORD_HEADER = 24;

// The wildcard is tested first, so "*" gives TYPE_ANY instead of being forced into one family.
static IP::Type family_of(const IP_Address &p_ip) {
	if (p_ip.is_wildcard()) {
		return IP::TYPE_ANY;
	}
	return p_ip.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
}

// Puts the ring back to 2^16 = 65536 bytes, so a size chosen in listen() lasts until the next
// close().
void PacketPeerUDP::_clear_queue() {
	receive_ring.clear();
	receive_ring.resize(16);
	queue_count = 0;
}

Error PacketPeerUDP::_open_for(const IP_Address &p_address) {
	IP::Type ip_type = p_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	const Error err = _sock->open(NetSocket::TYPE_UDP, ip_type);
	if (err != OK) {
		return err;
	}
	// _poll() reads until the socket answers ERR_BUSY; a blocking socket would hang there once it
	// had no more datagrams.
	_sock->set_blocking_enabled(false);
	_sock->set_broadcasting_enabled(broadcast);
	return OK;
}

Error PacketPeerUDP::join_multicast_group(IP_Address p_multi_address, String p_if_name) {
	// The socket of a server-fed peer serves other peers too, so its group membership may not be
	// changed from here.
	UDP_FAIL_V("join_multicast_group", udp_server, ERR_LOCKED, "udp_server");
	UDP_FAIL_V("join_multicast_group", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	UDP_FAIL_V("join_multicast_group", !p_multi_address.is_valid(), ERR_INVALID_PARAMETER, "!p_multi_address.is_valid()");
	// A peer that is not listening can still join: the socket is opened for the group's address
	// family, without a bind.
	if (!_sock->is_open()) {
		const Error err = _open_for(p_multi_address);
		if (unlikely(err != OK)) {
			report_error("join_multicast_group", UDP_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: err");
			return err;
		}
	}
	return _sock->join_multicast_group(p_multi_address, p_if_name);
}

Error PacketPeerUDP::leave_multicast_group(IP_Address p_multi_address, String p_if_name) {
	UDP_FAIL_V("leave_multicast_group", udp_server, ERR_LOCKED, "udp_server");
	UDP_FAIL_V("leave_multicast_group", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	UDP_FAIL_V("leave_multicast_group", !_sock->is_open(), ERR_UNCONFIGURED, "!_sock->is_open()");
	return _sock->leave_multicast_group(p_multi_address, p_if_name);
}

void PacketPeerUDP::set_broadcast_enabled(bool p_enabled) {
	UDP_FAIL("set_broadcast_enabled", udp_server, "udp_server");
	// The choice is kept in the field too, since listen() and _open_for() apply it when they open
	// the socket later.
	broadcast = p_enabled;
	if (_sock.is_valid() && _sock->is_open()) {
		_sock->set_broadcasting_enabled(p_enabled);
	}
}

// Reads the fields in the order store_packet() wrote them: address, port, length, payload. The
// payload goes to packet_buffer, not receive_buffer, so a later count, which polls the socket,
// leaves the bytes handed out here intact.
Error PacketPeerUDP::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	const Error err = _poll();
	if (err != OK) {
		return err;
	}
	if (queue_count == 0) {
		return ERR_UNAVAILABLE;
	}
	uint8_t ipv6[16];
	receive_ring.read(ipv6, 16);
	packet_ip.set_ipv6(ipv6);
	int32_t port = 0;
	int32_t size = 0;
	receive_ring.read(reinterpret_cast<uint8_t *>(&port), 4);
	receive_ring.read(reinterpret_cast<uint8_t *>(&size), 4);
	// Records are written whole and bounded by the receive size.
	size = CLAMP(size, 0, int32_t(PACKET_BUFFER_SIZE));
	receive_ring.read(packet_buffer, size);
	packet_port = port;
	--queue_count;
	*r_buffer = packet_buffer;
	r_buffer_size = size;
	return OK;
}

Error PacketPeerUDP::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	UDP_FAIL_V("put_packet", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	UDP_FAIL_V("put_packet", !peer_addr.is_valid(), ERR_UNCONFIGURED, "!peer_addr.is_valid()");
	if (!_sock->is_open()) {
		const Error err = _open_for(peer_addr);
		if (unlikely(err != OK)) {
			report_error("put_packet", UDP_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: err");
			return err;
		}
	}
	while (true) {
		int sent = -1;
		Error err;
		// send() relies on the socket being connected to this one peer. A server's shared socket
		// is not, so the destination has to go with each datagram.
		if (connected && !udp_server) {
			err = _sock->send(p_buffer, p_buffer_size, sent);
		} else {
			err = _sock->sendto(p_buffer, p_buffer_size, sent, peer_addr, uint16_t(peer_port));
		}
		if (err == OK) {
			return OK;
		}
		if (err != ERR_BUSY) {
			return FAILED;
		}
		// The socket itself does not block, so blocking mode is this loop: it tries again at once
		// until the send succeeds or fails for another reason. With blocking off the caller gets
		// ERR_BUSY and can retry.
		if (!blocking) {
			return ERR_BUSY;
		}
	}
}

int PacketPeerUDP::get_available_packet_count() const {
	// The count takes in whatever waits on the socket first.
	const Error err = const_cast<PacketPeerUDP *>(this)->_poll();
	if (err != OK) {
		// A closed or failing socket gives -1, so loops over the count should test for more than
		// 0, not for nonzero.
		return -1;
	}
	return queue_count;
}

Error PacketPeerUDP::listen(int p_port, const IP_Address &p_bind_address, int p_recv_buffer_size) {
	UDP_FAIL_V("listen", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	UDP_FAIL_V("listen", _sock->is_open(), ERR_ALREADY_IN_USE, "_sock->is_open()");
	// The wildcard is accepted by a test of its own, since it need not count as a valid address.
	UDP_FAIL_V("listen", !p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER, "!p_bind_address.is_valid() && !p_bind_address.is_wildcard()");

	IP::Type ip_type = family_of(p_bind_address);
	Error err = _sock->open(NetSocket::TYPE_UDP, ip_type);
	if (err != OK) {
		return ERR_CANT_CREATE;
	}
	_sock->set_blocking_enabled(false);
	_sock->set_broadcasting_enabled(broadcast);
	err = _sock->bind(p_bind_address, uint16_t(p_port));
	if (err != OK) {
		// Without this close the socket would stay open, and the next listen() would be refused
		// with ERR_ALREADY_IN_USE.
		_sock->close();
		return err;
	}
	// The ring holds twice the highest set bit of the size; a negative size
	// counts as its low 31 bits.
	const uint32_t size = uint32_t(p_recv_buffer_size) & 0x7FFFFFFFu;
	int power = 0;
	// Finds the highest set bit. A size of 1000 has bit 9 as its highest, so power is 10 and the
	// ring 1024 bytes; 65536 is bit 16 alone, so power is 17 and the ring 131072 bytes.
	for (int bit = 30; bit >= 0; bit--) {
		if (size & (1u << bit)) {
			power = bit + 1;
			break;
		}
	}
	receive_ring.resize(MIN(power, int(RingBuffer<uint8_t>::MAX_POWER)));
	return OK;
}

// Attaches the peer to a server's socket. The sender fields are preset to the remote address, so
// get_packet_address() answers before the first packet has been taken.
Error PacketPeerUDP::connect_shared_socket(Ref<NetSocket> p_sock, IP_Address p_ip, uint16_t p_port, UDPServer *p_server) {
	udp_server = p_server;
	connected = true;
	_sock = p_sock;
	peer_addr = p_ip;
	peer_port = p_port;
	packet_ip = peer_addr;
	packet_port = peer_port;
	return OK;
}

void PacketPeerUDP::disconnect_shared_socket() {
	// The order matters: with udp_server cleared, close() does not call back into the server, and
	// with a new socket in place it closes that one and not the shared one.
	udp_server = nullptr;
	_sock = Ref<NetSocket>(NetSocket::create());
	close();
}

Error PacketPeerUDP::connect_to_host(const IP_Address &p_host, int p_port) {
	UDP_FAIL_V("connect_to_host", udp_server, ERR_LOCKED, "udp_server");
	UDP_FAIL_V("connect_to_host", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	UDP_FAIL_V("connect_to_host", !p_host.is_valid(), ERR_INVALID_PARAMETER, "!p_host.is_valid()");

	if (!_sock->is_open()) {
		IP::Type ip_type = p_host.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
		const Error err = _sock->open(NetSocket::TYPE_UDP, ip_type);
		UDP_FAIL_V("connect_to_host", err != OK, ERR_CANT_OPEN, "err != OK");
		_sock->set_blocking_enabled(false);
	}
	const Error err = _sock->connect_to_host(p_host, uint16_t(p_port));
	if (err != OK) {
		// Closing drops the half-set socket, so a later attempt starts by opening a new one.
		close();
		report_error("connect_to_host", UDP_FILE, __LINE__, "Method failed. Returning: FAILED");
		return FAILED;
	}
	connected = true;
	peer_addr = p_host;
	peer_port = p_port;
	// Packets of others queued before the connection are dropped.
	receive_ring.clear();
	queue_count = 0;
	return OK;
}

// A server-fed peer is taken off the server's list and gets a socket of its own, leaving the
// shared one open for the others. peer_addr and peer_port stay, so a put_packet() after the close
// reopens the socket and sends to the same destination.
void PacketPeerUDP::close() {
	if (udp_server) {
		udp_server->remove_peer(peer_addr, peer_port);
		udp_server = nullptr;
		_sock = Ref<NetSocket>(NetSocket::create());
	} else if (_sock.is_valid()) {
		_sock->close();
	}
	_clear_queue();
	connected = false;
}

// Only waits for the socket to become readable. The datagram is queued by the next get_packet() or
// count.
Error PacketPeerUDP::wait() {
	UDP_FAIL_V("wait", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	return _sock->poll(NetSocket::POLL_TYPE_IN, -1);
}

Error PacketPeerUDP::_poll() {
	UDP_FAIL_V("_poll", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	if (!_sock->is_open()) {
		return FAILED;
	}
	if (udp_server) {
		// The server reads the shared socket.
		return OK;
	}
	while (true) {
		int read = 0;
		IP_Address ip;
		uint16_t port = 0;
		Error err;
		if (connected) {
			err = _sock->recv(receive_buffer, sizeof(receive_buffer), read);
			// recv() does not tell the sender; on a connected socket it is the peer, so the stored
			// address is used for the record.
			ip = peer_addr;
			port = uint16_t(peer_port);
		} else {
			err = _sock->recvfrom(receive_buffer, sizeof(receive_buffer), read, ip, port);
		}
		if (err != OK) {
			// The loop ends only by an error. ERR_BUSY means the socket is drained, which is
			// success here.
			return err == ERR_BUSY ? OK : FAILED;
		}
		// A datagram that does not fit is dropped.
		store_packet(ip, port, receive_buffer, read);
	}
}

Error PacketPeerUDP::store_packet(IP_Address p_ip, uint32_t p_port, uint8_t *p_buf, int p_buf_size) {
	// Room for the whole record is checked before the first write, so the ring does not end up
	// with half a record. A payload of 100 bytes needs 24 + 100 = 124 bytes.
	if (p_buf_size < 0 || receive_ring.space_left() < RECORD_HEADER + p_buf_size) {
		return ERR_OUT_OF_MEMORY;
	}
	const int32_t port = int32_t(p_port);
	const int32_t size = p_buf_size;
	receive_ring.write(p_ip.get_ipv6(), 16);
	receive_ring.write(reinterpret_cast<const uint8_t *>(&port), 4);
	receive_ring.write(reinterpret_cast<const uint8_t *>(&size), 4);
	receive_ring.write(p_buf, p_buf_size);
	++queue_count;
	return OK;
}

// True for an open socket of any origin, so also after connect_to_host() or a first put_packet().
bool PacketPeerUDP::is_listening() const {
	return _sock.is_valid() && _sock->is_open();
}

void PacketPeerUDP::set_dest_address(const IP_Address &p_address, int p_port) {
	// While connected, _poll() stamps received packets with peer_addr, so the address must stay
	// that of the connection.
	UDP_FAIL("set_dest_address", connected, "connected");
	peer_addr = p_address;
	peer_port = p_port;
}

Error PacketPeerUDP::_set_dest_address(const String &p_address, int p_port) {
	IP_Address ip;
	// A literal address needs no lookup. A host name goes through the IP singleton; without one,
	// ip stays unset and the call ends in ERR_CANT_RESOLVE.
	if (p_address.is_valid_ip_address()) {
		ip = IP_Address(p_address);
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_address);
	}
	if (!ip.is_valid()) {
		return ERR_CANT_RESOLVE;
	}
	set_dest_address(ip, p_port);
	return OK;
}

void PacketPeerUDP::register_bindings() {
	ClassDB::bind_native_method("listen", &PacketPeerUDP::listen, IP_Address("*"), 65536);
	ClassDB::bind_native_method("close", &PacketPeerUDP::close);
	ClassDB::bind_native_method("wait", &PacketPeerUDP::wait);
	ClassDB::bind_native_method("is_listening", &PacketPeerUDP::is_listening);
	ClassDB::bind_native_method("connect_to_host", &PacketPeerUDP::connect_to_host);
	ClassDB::bind_native_method("is_connected_to_host", &PacketPeerUDP::is_connected_to_host);
	ClassDB::bind_native_method("get_packet_ip", &PacketPeerUDP::_get_packet_ip);
	ClassDB::bind_native_method("get_packet_port", &PacketPeerUDP::get_packet_port);
	// Scripts get the form that takes text and resolves host names; native callers have the one
	// that takes an IP_Address.
	ClassDB::bind_native_method("set_dest_address", &PacketPeerUDP::_set_dest_address);
	ClassDB::bind_native_method("set_broadcast_enabled", &PacketPeerUDP::set_broadcast_enabled);
	ClassDB::bind_native_method("join_multicast_group", &PacketPeerUDP::join_multicast_group);
	ClassDB::bind_native_method("leave_multicast_group", &PacketPeerUDP::leave_multicast_group);
}

PacketPeerUDP::PacketPeerUDP() {
	receive_ring.resize(16);
	_sock = Ref<NetSocket>(NetSocket::create());
}

// Closing here also takes the peer off its server, which would otherwise keep an entry for a
// destroyed peer.
PacketPeerUDP::~PacketPeerUDP() {
	close();
}
