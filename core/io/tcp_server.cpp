/*
 * Opens one listening socket and turns waiting connections into StreamPeerTCP objects. After
 * listen succeeds, is_connection_available probes without waiting and take_connection accepts one
 * connection per call. A taken peer works on the socket returned by accept, so stop closes just
 * the listening one.
 */
#include "core/io/tcp_server.h"

#include "core/method_bind_ext.inc"

static const char *const TCP_SERVER_FILE = "core/io/tcp_server.cpp";

#define SERVER_FAIL_V(m_function, m_cond, m_retval, m_text)                                                            \
	if (unlikely(m_cond)) {                                                                                            \
		report_error(m_function, TCP_SERVER_FILE, __LINE__, "Condition \"" m_text "\" is true. Returned: " #m_retval); \
		return m_retval;                                                                                               \
	}

void TCP_Server::register_bindings() {
	// The wildcard repeats the default in the class declaration; keep the two equal.
	ClassDB::bind_native_method("listen", &TCP_Server::listen, IP_Address("*"));
	ClassDB::bind_native_method("is_connection_available", &TCP_Server::is_connection_available);
	ClassDB::bind_native_method("is_listening", &TCP_Server::is_listening);
	ClassDB::bind_native_method("take_connection", &TCP_Server::take_connection);
	ClassDB::bind_native_method("stop", &TCP_Server::stop);
}

// Once the socket is open, a failed bind or listen closes it again; otherwise the next call would
// be refused as ERR_ALREADY_IN_USE.
Error TCP_Server::listen(uint16_t p_port, const IP_Address &p_bind_address) {
	SERVER_FAIL_V("listen", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	SERVER_FAIL_V("listen", _sock->is_open(), ERR_ALREADY_IN_USE, "_sock->is_open()");
	// The wildcard is let through by its own test, since is_valid alone does not cover it.
	SERVER_FAIL_V("listen", !p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER, "!p_bind_address.is_valid() && !p_bind_address.is_wildcard()");

	// Stays TYPE_ANY for the wildcard, which belongs to no single address family.
	IP::Type ip_type = IP::TYPE_ANY;
	if (p_bind_address.is_valid()) {
		ip_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	Error err = _sock->open(NetSocket::TYPE_TCP, ip_type);
	SERVER_FAIL_V("listen", err != OK, ERR_CANT_CREATE, "err != OK");

	_sock->set_blocking_enabled(false);
	// Address reuse has to be set before bind to have an effect on it.
	_sock->set_reuse_address_enabled(true);

	err = _sock->bind(p_bind_address, p_port);
	if (err != OK) {
		_sock->close();
		// Any bind failure gets this code, whatever its cause.
		return ERR_ALREADY_IN_USE;
	}
	err = _sock->listen(MAX_PENDING_CONNECTIONS);
	if (err != OK) {
		_sock->close();
		return FAILED;
	}
	return OK;
}

bool TCP_Server::is_listening() const {
	SERVER_FAIL_V("is_listening", !_sock.is_valid(), false, "!_sock.is_valid()");
	return _sock->is_open();
}

bool TCP_Server::is_connection_available() const {
	SERVER_FAIL_V("is_connection_available", !_sock.is_valid(), false, "!_sock.is_valid()");
	if (!_sock->is_open()) {
		return false;
	}
	// With a zero timeout this is a probe that can be made each frame.
	return _sock->poll(NetSocket::POLL_TYPE_IN, 0) == OK;
}

// Returns a null reference when nothing is waiting or the accept fails, so callers must test the
// result.
Ref<StreamPeerTCP> TCP_Server::take_connection() {
	Ref<StreamPeerTCP> conn;
	if (!is_connection_available()) {
		return conn;
	}
	IP_Address ip;
	uint16_t port = 0;
	Ref<NetSocket> ns = _sock->accept(ip, port);
	if (!ns.is_valid()) {
		return conn;
	}
	conn = Ref<StreamPeerTCP>(memnew(StreamPeerTCP));
	// The peer starts as STATUS_CONNECTING and becomes connected when its status is asked for or
	// data moves.
	conn->accept_socket(ns, ip, port);
	return conn;
}

// Leaves the socket object in place, so listen can open it again.
void TCP_Server::stop() {
	if (_sock.is_valid()) {
		_sock->close();
	}
}

TCP_Server::TCP_Server() {
	_sock = Ref<NetSocket>(NetSocket::create());
}

TCP_Server::~TCP_Server() {
	stop();
}
