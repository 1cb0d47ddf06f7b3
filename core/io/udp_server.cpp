/*
 * Gives UDP senders the shape of connections over one shared socket. poll drains the socket and
 * sorts datagrams by address and port into known peers, or creates a pending peer for a new
 * sender; take_connection moves the oldest pending peer to the taken list. The server owns pending
 * peers and deletes them itself. A taken peer belongs to its references, and the server keeps a
 * bare pointer to it until remove_peer or stop drops the entry.
 */
#include "core/io/udp_server.h"

#include "core/method_bind_ext.inc"

static const char *const UDP_SERVER_FILE = "core/io/udp_server.cpp";

#define SERVER_FAIL_V(m_function, m_cond, m_retval, m_text)                                                            \
	if (unlikely(m_cond)) {                                                                                            \
		report_error(m_function, UDP_SERVER_FILE, __LINE__, "Condition \"" m_text "\" is true. Returned: " #m_retval); \
		return m_retval;                                                                                               \
	}

void UDPServer::register_bindings() {
	ClassDB::bind_native_method("listen", &UDPServer::listen, IP_Address("*"));
	ClassDB::bind_native_method("poll", &UDPServer::poll);
	ClassDB::bind_native_method("is_connection_available", &UDPServer::is_connection_available);
	ClassDB::bind_native_method("is_listening", &UDPServer::is_listening);
	ClassDB::bind_native_method("take_connection", &UDPServer::take_connection);
	ClassDB::bind_native_method("stop", &UDPServer::stop);
	ClassDB::bind_native_method("set_max_pending_connections", &UDPServer::set_max_pending_connections);
	ClassDB::bind_native_method("get_max_pending_connections", &UDPServer::get_max_pending_connections);
	// The range is a hint for the property; the setter itself refuses only negative values.
	ClassDB::add_property("UDPServer", PropertyInfo(Variant::INT, "max_pending_connections", PROPERTY_HINT_RANGE, "0,256,1"), "set_max_pending_connections", "get_max_pending_connections");
}

// The one place where datagrams are received, so it must be called regularly. It loops until the
// socket has no more to give: ERR_BUSY then means drained and returns OK, and other errors return
// FAILED.
Error UDPServer::poll() {
	SERVER_FAIL_V("poll", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	if (!_sock->is_open()) {
		return ERR_UNCONFIGURED;
	}
	while (true) {
		int read = 0;
		IP_Address ip;
		uint16_t port = 0;
		const Error err = _sock->recvfrom(receive_buffer, sizeof(receive_buffer), read, ip, port);
		if (err != OK) {
			return err == ERR_BUSY ? OK : FAILED;
		}
		PacketPeerUDP *known = nullptr;
		// Both lists are searched, so a sender that is still pending gathers its packets in one
		// peer instead of getting a second.
		for (List<Peer>::Element *e = peers.front(); e && !known; e = e->next()) {
			if (e->get().matches(ip, port)) {
				known = e->get().peer;
			}
		}
		for (List<Peer>::Element *e = pending.front(); e && !known; e = e->next()) {
			if (e->get().matches(ip, port)) {
				known = e->get().peer;
			}
		}
		if (known) {
			known->store_packet(ip, port, receive_buffer, read);
			continue;
		}
		// Checked after the search, so a full list, or a limit of 0, turns away new senders but
		// still serves known ones.
		if (pending.size() >= max_pending_connections) {
			// No room for another sender: the datagram is dropped.
			continue;
		}
		Peer p;
		// A bare pointer owned by the server until take_connection wraps it in a reference.
		p.peer = memnew(PacketPeerUDP);
		p.ip = ip;
		p.port = port;
		p.peer->connect_shared_socket(_sock, ip, port, this);
		// The datagram that revealed the sender is also its first packet and must not be lost.
		p.peer->store_packet(ip, port, receive_buffer, read);
		pending.push_back(p);
	}
}

Error UDPServer::listen(uint16_t p_port, const IP_Address &p_bind_address) {
	SERVER_FAIL_V("listen", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	SERVER_FAIL_V("listen", _sock->is_open(), ERR_ALREADY_IN_USE, "_sock->is_open()");
	SERVER_FAIL_V("listen", !p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER, "!p_bind_address.is_valid() && !p_bind_address.is_wildcard()");

	IP::Type ip_type = IP::TYPE_ANY;
	if (p_bind_address.is_valid()) {
		ip_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	Error err = _sock->open(NetSocket::TYPE_UDP, ip_type);
	if (err != OK) {
		return ERR_CANT_CREATE;
	}
	_sock->set_blocking_enabled(false);
	_sock->set_reuse_address_enabled(true);
	err = _sock->bind(p_bind_address, p_port);
	if (err != OK) {
		// Closes the socket, so that a later listen is not refused as ERR_ALREADY_IN_USE.
		stop();
		return err;
	}
	return OK;
}

bool UDPServer::is_listening() const {
	SERVER_FAIL_V("is_listening", !_sock.is_valid(), false, "!_sock.is_valid()");
	return _sock->is_open();
}

bool UDPServer::is_connection_available() const {
	SERVER_FAIL_V("is_connection_available", !_sock.is_valid(), false, "!_sock.is_valid()");
	if (!_sock->is_open()) {
		return false;
	}
	return pending.size() > 0;
}

// Lowering the limit applies at once and drops the newest pending peers first. With 5 waiting and
// a limit of 3, the last two are detached and deleted.
void UDPServer::set_max_pending_connections(int p_max) {
	if (unlikely(p_max < 0)) {
		report_error("set_max_pending_connections", UDP_SERVER_FILE, __LINE__, "Condition \"p_max < 0\" is true.");
		return;
	}
	max_pending_connections = p_max;
	while (pending.size() > max_pending_connections) {
		// A reference into the list, so the element may be popped only after its last use.
		Peer &p = pending.back()->get();
		p.peer->disconnect_shared_socket();
		memdelete(p.peer);
		pending.pop_back();
	}
}

// Hands out peers in order of arrival, or a null reference when none waits.
Ref<PacketPeerUDP> UDPServer::take_connection() {
	if (!is_connection_available()) {
		return Ref<PacketPeerUDP>();
	}
	// Copied, because pop_front destroys the element.
	Peer p = pending.front()->get();
	pending.pop_front();
	// Stays listed so that poll keeps feeding it.
	peers.push_back(p);
	return Ref<PacketPeerUDP>(p.peer);
}

// Searches taken peers only. It returns right after the erase, since the element can no longer be
// used to go on.
void UDPServer::remove_peer(IP_Address p_peer, int p_port) {
	for (List<Peer>::Element *e = peers.front(); e; e = e->next()) {
		if (e->get().matches(p_peer, uint16_t(p_port))) {
			peers.erase(e);
			return;
		}
	}
}

// Detaches both kinds of peer from the shared socket but deletes just the pending ones; taken ones
// may still be held by callers.
void UDPServer::stop() {
	if (_sock.is_valid()) {
		_sock->close();
	}
	// Detaching a taken peer must not touch the list being walked.
	List<Peer> taken = peers;
	// Emptied before the peers are detached, so a remove_peer call made meanwhile finds nothing to
	// erase.
	peers.clear();
	for (List<Peer>::Element *e = taken.front(); e; e = e->next()) {
		e->get().peer->disconnect_shared_socket();
	}
	for (List<Peer>::Element *e = pending.front(); e; e = e->next()) {
		e->get().peer->disconnect_shared_socket();
		memdelete(e->get().peer);
	}
	pending.clear();
}

UDPServer::UDPServer() {
	_sock = Ref<NetSocket>(NetSocket::create());
}

UDPServer::~UDPServer() {
	stop();
}
