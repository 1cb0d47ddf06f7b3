/*
 * Drives one non-blocking TCP socket through the states held in status. connect_to_host or
 * accept_socket starts a connection, and while it is pending, get_status and the data methods call
 * _poll_connection to move it on. The four put and get methods wrap write and read, which loop
 * over partial transfers and differ by p_block in whether they wait. A failed transfer goes
 * through disconnect_from_host, which closes the socket and clears the shared state but keeps the
 * socket object for another connect.
 */
#include "core/io/stream_peer_tcp.h"

#include "core/method_bind_ext.inc"
#include "core/os/os.h"
#include "core/project_settings.h"

static const char *const TCP_FILE = "core/io/stream_peer_tcp.cpp";

// Reports the condition and leaves the calling function. m_text must be a string literal, because
// it is joined to the literals around it, and m_retval is also printed as written.
#define TCP_FAIL_V(m_function, m_cond, m_retval, m_text)                                                        \
	if (unlikely(m_cond)) {                                                                                     \
		report_error(m_function, TCP_FILE, __LINE__, "Condition \"" m_text "\" is true. Returned: " #m_retval); \
		return m_retval;                                                                                        \
	}

// The instant, in milliseconds, at which a connection started now times out.
static uint64_t deadline_from_now() {
	// Used when the project settings are absent or do not hold the key.
	uint64_t seconds = 30;
	if (ProjectSettings::get_singleton() && ProjectSettings::get_singleton()->has_setting("network/limits/tcp/connect_timeout_seconds")) {
		seconds = uint64_t(int64_t(ProjectSettings::get_singleton()->get_setting("network/limits/tcp/connect_timeout_seconds")));
	}
	// The setting is in seconds and the clock in milliseconds, so the default puts the deadline
	// 30000 ticks ahead.
	return OS::get_singleton()->get_ticks_msec() + seconds * 1000;
}

// Learns the outcome of a pending connection by repeating the connect call on the same socket with
// the stored address. OK means either connected or still pending, so callers must look at status
// afterwards. Calling it in another state, or without an open socket, is reported as an error.
Error StreamPeerTCP::_poll_connection() {
	TCP_FAIL_V("_poll_connection", status != STATUS_CONNECTING || !_sock.is_valid() || !_sock->is_open(), FAILED, "status != STATUS_CONNECTING || !_sock.is_valid() || !_sock->is_open()");
	const Error err = _sock->connect_to_host(connected_host, connected_port);
	if (err == OK) {
		status = STATUS_CONNECTED;
		return OK;
	}
	// ERR_BUSY is tolerated up to and including the deadline; past it, the same answer counts as a
	// failure.
	if (err == ERR_BUSY && OS::get_singleton()->get_ticks_msec() <= connect_deadline) {
		// Still connecting.
		return OK;
	}
	disconnect_from_host();
	// Must follow disconnect_from_host, which sets STATUS_NONE and would wipe the error.
	status = STATUS_ERROR;
	return ERR_CONNECTION_ERROR;
}

// Adopts a socket that a server has accepted. It starts as STATUS_CONNECTING, and the next
// _poll_connection settles the state using the address stored here. p_sock is used unchecked, so
// it must be valid.
void StreamPeerTCP::accept_socket(Ref<NetSocket> p_sock, IP_Address p_host, uint16_t p_port) {
	_sock = p_sock;
	_sock->set_blocking_enabled(false);
	connect_deadline = deadline_from_now();
	status = STATUS_CONNECTING;
	connected_host = p_host;
	connected_port = p_port;
}

// Starts a connection and returns OK both when it is made at once and when it is still pending, so
// the caller follows get_status. An open socket is refused; call disconnect_from_host before
// connecting again.
Error StreamPeerTCP::connect_to_host(const IP_Address &p_host, uint16_t p_port) {
	TCP_FAIL_V("connect_to_host", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	TCP_FAIL_V("connect_to_host", _sock->is_open(), ERR_ALREADY_IN_USE, "_sock->is_open()");
	TCP_FAIL_V("connect_to_host", !p_host.is_valid(), ERR_INVALID_PARAMETER, "!p_host.is_valid()");

	// The socket must be opened for the same address family as the target.
	IP::Type ip_type = p_host.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	Error err = _sock->open(NetSocket::TYPE_TCP, ip_type);
	TCP_FAIL_V("connect_to_host", err != OK, FAILED, "err != OK");
	// Set before connecting, so that a slow connection answers ERR_BUSY instead of holding up the
	// caller.
	_sock->set_blocking_enabled(false);
	connect_deadline = deadline_from_now();

	err = _sock->connect_to_host(p_host, p_port);
	if (err == OK) {
		status = STATUS_CONNECTED;
	} else if (err == ERR_BUSY) {
		status = STATUS_CONNECTING;
	} else {
		report_error("connect_to_host", TCP_FILE, __LINE__, "Connection to remote host failed!");
		disconnect_from_host();
		return FAILED;
	}
	// Kept for the getters and for _poll_connection, which passes the same address and port to the
	// socket again.
	connected_host = p_host;
	connected_port = p_port;
	return OK;
}

// Shared send loop of put_data and put_partial_data. r_sent is meaningful only when OK is
// returned, since the failure paths do not set it. Blocking covers waiting for room in the socket,
// not waiting for a pending connection.
Error StreamPeerTCP::write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block) {
	TCP_FAIL_V("write", !_sock.is_valid(), ERR_UNAVAILABLE, "!_sock.is_valid()");
	if (status == STATUS_NONE || status == STATUS_ERROR) {
		return FAILED;
	}
	if (status != STATUS_CONNECTED) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		// Still pending: nothing is sent and zero is reported, even with p_block.
		if (status != STATUS_CONNECTED) {
			r_sent = 0;
			return OK;
		}
	}
	if (!_sock->is_open()) {
		return FAILED;
	}
	if (p_bytes <= 0) {
		r_sent = 0;
		return OK;
	}
	int data_to_send = p_bytes;
	const uint8_t *offset = p_data;
	int total_sent = 0;
	// The socket may take less than offered. With 10 bytes and a first send of 4, offset moves by
	// 4 and 6 remain; if the next send is busy, a non-blocking call returns OK with r_sent at 4.
	while (data_to_send) {
		int sent_amount = 0;
		const Error err = _sock->send(offset, data_to_send, sent_amount);
		if (err == OK) {
			data_to_send -= sent_amount;
			offset += sent_amount;
			total_sent += sent_amount;
			continue;
		}
		// An error other than ERR_BUSY ends the connection, and status is then STATUS_NONE, not
		// STATUS_ERROR.
		if (err != ERR_BUSY) {
			disconnect_from_host();
			return FAILED;
		}
		if (!p_block) {
			r_sent = total_sent;
			return OK;
		}
		// Waits for room to send rather than spinning on ERR_BUSY.
		if (_sock->poll(NetSocket::POLL_TYPE_OUT, -1) != OK) {
			disconnect_from_host();
			return FAILED;
		}
	}
	r_sent = total_sent;
	return OK;
}

// Shared receive loop. It does not check the socket or the state; get_data and get_partial_data do
// so before calling. On FAILED r_received stays 0 even if some bytes had reached p_buffer, while
// ERR_FILE_EOF comes with the count read before the close.
Error StreamPeerTCP::read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block) {
	r_received = 0;
	if (p_bytes <= 0) {
		return OK;
	}
	int to_read = p_bytes;
	int total_read = 0;
	while (to_read) {
		int read = 0;
		// Earlier chunks are kept: after 4 of 10 bytes, the next 6 are asked for at p_buffer + 4.
		const Error err = _sock->recv(p_buffer + total_read, to_read, read);
		if (err == OK) {
			if (read == 0) {
				// The remote end closed the connection.
				disconnect_from_host();
				r_received = total_read;
				return ERR_FILE_EOF;
			}
			to_read -= read;
			total_read += read;
			// A non-blocking read is satisfied by the first chunk, even one shorter than asked
			// for.
			if (!p_block) {
				r_received = total_read;
				return OK;
			}
			continue;
		}
		if (err != ERR_BUSY) {
			disconnect_from_host();
			return FAILED;
		}
		if (!p_block) {
			r_received = total_read;
			return OK;
		}
		if (_sock->poll(NetSocket::POLL_TYPE_IN, -1) != OK) {
			disconnect_from_host();
			return FAILED;
		}
	}
	r_received = total_read;
	return OK;
}

// Also accepted while connecting, as is_connected_to_host counts that state. Without a connection
// the request is reported and dropped, not remembered for a later one.
void StreamPeerTCP::set_no_delay(bool p_enabled) {
	if (unlikely(!is_connected_to_host())) {
		report_error("set_no_delay", TCP_FILE, __LINE__, "Condition \"!is_connected_to_host()\" is true.");
		return;
	}
	_sock->set_tcp_no_delay_enabled(p_enabled);
}

// True for a pending connection too, so code about to move data must also check status. It goes by
// the recorded state and does not probe the remote end.
bool StreamPeerTCP::is_connected_to_host() const {
	return _sock.is_valid() && _sock->is_open() && (status == STATUS_CONNECTED || status == STATUS_CONNECTING);
}

// More than a getter: it advances a pending connection and probes an established one, so calling
// it regularly is how a waiting caller sees progress or a lost connection.
StreamPeerTCP::Status StreamPeerTCP::get_status() {
	if (status == STATUS_CONNECTING) {
		// The result can be ignored, because status already holds the outcome.
		_poll_connection();
	} else if (status == STATUS_CONNECTED) {
		Error err = _sock->poll(NetSocket::POLL_TYPE_IN, 0);
		if (err == OK && _sock->get_available_bytes() == 0) {
			// Readable with nothing to read: the remote end closed.
			disconnect_from_host();
			// Now STATUS_NONE, which tells a close by the remote end apart from the STATUS_ERROR
			// set below.
			return status;
		}
		err = _sock->poll(NetSocket::POLL_TYPE_IN_OUT, 0);
		// ERR_BUSY just means that nothing is ready at this moment.
		if (err != OK && err != ERR_BUSY) {
			disconnect_from_host();
			status = STATUS_ERROR;
		}
	}
	return status;
}

// May be called in any state and more than once. It also clears STATUS_ERROR, so a caller that
// wants to report an error sets it afterwards.
void StreamPeerTCP::disconnect_from_host() {
	if (_sock.is_valid() && _sock->is_open()) {
		_sock->close();
	}
	connect_deadline = 0;
	status = STATUS_NONE;
	connected_host = IP_Address();
	connected_port = 0;
}

Error StreamPeerTCP::put_data(const uint8_t *p_data, int p_bytes) {
	int total = 0;
	return write(p_data, p_bytes, total, true);
}

Error StreamPeerTCP::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	return write(p_data, p_bytes, r_sent, false);
}

// Moves a pending connection on, then blocks until p_bytes have arrived. If the connection is
// still pending it returns OK with p_buffer untouched, so wait for STATUS_CONNECTED first.
Error StreamPeerTCP::get_data(uint8_t *p_buffer, int p_bytes) {
	if (!is_connected_to_host()) {
		return FAILED;
	}
	if (status == STATUS_CONNECTING) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		if (status != STATUS_CONNECTED) {
			return OK;
		}
	}
	int total = 0;
	return read(p_buffer, p_bytes, total, true);
}

// OK with r_received at 0 means that the connection is still pending or that no data has come yet.
Error StreamPeerTCP::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	if (!is_connected_to_host()) {
		return FAILED;
	}
	if (status == STATUS_CONNECTING) {
		if (_poll_connection() != OK) {
			return FAILED;
		}
		if (status != STATUS_CONNECTED) {
			r_received = 0;
			return OK;
		}
	}
	return read(p_buffer, p_bytes, r_received, false);
}

// Gives -1 when there is no open socket, to keep that apart from an open one with nothing waiting.
int StreamPeerTCP::get_available_bytes() const {
	TCP_FAIL_V("get_available_bytes", !_sock.is_valid(), -1, "!_sock.is_valid()");
	if (!_sock->is_open()) {
		return -1;
	}
	return _sock->get_available_bytes();
}

// Takes a literal address as it is and resolves other text as a host name. Without the IP
// singleton the address stays invalid and the result is ERR_CANT_RESOLVE.
Error StreamPeerTCP::_connect(const String &p_address, int p_port) {
	IP_Address ip;
	if (p_address.is_valid_ip_address()) {
		ip = IP_Address(p_address);
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_address);
	}
	if (!ip.is_valid()) {
		return ERR_CANT_RESOLVE;
	}
	return connect_to_host(ip, uint16_t(p_port));
}

void StreamPeerTCP::register_bindings() {
	// The public name is bound to _connect, so callers through the binding pass a string rather
	// than an IP_Address.
	ClassDB::bind_native_method("connect_to_host", &StreamPeerTCP::_connect);
	ClassDB::bind_native_method("is_connected_to_host", &StreamPeerTCP::is_connected_to_host);
	ClassDB::bind_native_method("get_status", &StreamPeerTCP::get_status);
	ClassDB::bind_native_method("get_connected_host", &StreamPeerTCP::get_connected_host);
	ClassDB::bind_native_method("get_connected_port", &StreamPeerTCP::get_connected_port);
	ClassDB::bind_native_method("disconnect_from_host", &StreamPeerTCP::disconnect_from_host);
	ClassDB::bind_native_method("set_no_delay", &StreamPeerTCP::set_no_delay);

	const StringName cls = get_class_static();
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_NONE", STATUS_NONE);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_CONNECTING", STATUS_CONNECTING);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_CONNECTED", STATUS_CONNECTED);
	ClassDB::bind_integer_constant(cls, "Status", "STATUS_ERROR", STATUS_ERROR);
}

// Creates the socket object without opening it; connect_to_host does that, and accept_socket puts
// another in its place.
StreamPeerTCP::StreamPeerTCP() {
	_sock = Ref<NetSocket>(NetSocket::create());
}

StreamPeerTCP::~StreamPeerTCP() {
	disconnect_from_host();
}
