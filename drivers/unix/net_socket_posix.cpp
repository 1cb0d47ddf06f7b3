/*
 * Maps the engine's socket interface onto BSD socket calls for TCP and UDP, over IPv4, IPv6 or a
 * dual-stack IPv6 socket. open creates the descriptor and records its address type and stream
 * flag, which later calls use to choose address layouts, options and send flags. Addresses cross
 * the boundary through _set_addr_storage and _set_ip_port, and failed calls pass through
 * _get_socket_error, which reduces errno to a few cases. An operation that would block is reported
 * as ERR_BUSY, while a failed bind, listen or connection attempt closes the socket, so it has to
 * be opened again.
 */
#include "drivers/unix/net_socket_posix.h"

#include "core/print_string.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

static const char *const NET_SOCKET_FILE = "drivers/unix/net_socket_posix.cpp";

// The message is joined from adjacent string literals. The macro supplies the opening quote of the
// condition, so m_text must contain the closing one, as in "is_open()\" is true".
#define SOCK_FAIL_V(m_function, m_cond, m_retval, m_text)                           \
	if (unlikely(m_cond)) {                                                         \
		report_error(m_function, NET_SOCKET_FILE, __LINE__, "Condition \"" m_text); \
		return m_retval;                                                            \
	}

// m_retname is the text of the return value, passed separately because it is pasted into a string
// literal. Being a macro, it returns from the calling method and reports that caller's line.
#define OPEN_CHECK_V(m_function, m_retval, m_retname)                                                                  \
	if (unlikely(!is_open())) {                                                                                        \
		report_error(m_function, NET_SOCKET_FILE, __LINE__, "Condition \"!is_open()\" is true. Returned: " m_retname); \
		return m_retval;                                                                                               \
	}

#define OPEN_CHECK(m_function)                                                                    \
	if (unlikely(!is_open())) {                                                                   \
		report_error(m_function, NET_SOCKET_FILE, __LINE__, "Condition \"!is_open()\" is true."); \
		return;                                                                                   \
	}

static void socket_warning(const char *p_function, int p_line, const char *p_text) {
	report_error(p_function, NET_SOCKET_FILE, p_line, p_text, "", ERROR_KIND_WARNING);
}

// Must run directly after the failed call, since another library call may overwrite errno. Several
// callers ignore the result and use it just for the verbose log of unexpected codes.
NetSocketPosix::SocketErrorKind NetSocketPosix::_get_socket_error() {
	const int err = errno;
	if (err == EAGAIN || err == EWOULDBLOCK) {
		return SOCKET_WOULD_BLOCK;
	}
	if (err == EISCONN) {
		return SOCKET_IS_CONNECTED;
	}
	if (err == EINPROGRESS || err == EALREADY) {
		return SOCKET_IN_PROGRESS;
	}
	print_verbose("Socket error: " + String::from_int(err));
	return SOCKET_OTHER_ERROR;
}

// Fills p_addr for the socket's address type and returns the length to hand to the system call; 0
// means that the address does not fit the type. A TYPE_ANY socket is an IPv6 socket underneath, so
// it takes the IPv6 layout even for an IPv4 address.
size_t NetSocketPosix::_set_addr_storage(struct sockaddr_storage *p_addr, const IP_Address &p_ip, uint16_t p_port, IP::Type p_ip_type) {
	memset(p_addr, 0, sizeof(struct sockaddr_storage));
	if (p_ip_type == IP::TYPE_IPV6 || p_ip_type == IP::TYPE_ANY) {
		if (unlikely(!p_ip.is_wildcard() && p_ip_type == IP::TYPE_IPV6 && p_ip.is_ipv4())) {
			report_error("_set_addr_storage", NET_SOCKET_FILE, __LINE__, "Condition \"!p_ip.is_wildcard() && p_ip_type == IP::TYPE_IPV6 && p_ip.is_ipv4()\" is true. Returned: 0");
			return 0;
		}
		struct sockaddr_in6 *addr6 = reinterpret_cast<struct sockaddr_in6 *>(p_addr);
		addr6->sin6_family = AF_INET6;
		// Ports travel in network byte order: 8080 is 0x1F90 and is stored as the bytes 1F 90.
		addr6->sin6_port = htons(p_port);
		// An address that is not valid, such as the wildcard, becomes the "any" address.
		if (p_ip.is_valid()) {
			memcpy(&addr6->sin6_addr.s6_addr, p_ip.get_ipv6(), 16);
		} else {
			addr6->sin6_addr = in6addr_any;
		}
		return sizeof(struct sockaddr_in6);
	}
	if (unlikely(!p_ip.is_wildcard() && !p_ip.is_ipv4())) {
		report_error("_set_addr_storage", NET_SOCKET_FILE, __LINE__, "Condition \"!p_ip.is_wildcard() && !p_ip.is_ipv4()\" is true. Returned: 0");
		return 0;
	}
	struct sockaddr_in *addr4 = reinterpret_cast<struct sockaddr_in *>(p_addr);
	addr4->sin_family = AF_INET;
	addr4->sin_port = htons(p_port);
	if (p_ip.is_valid()) {
		memcpy(&addr4->sin_addr.s_addr, p_ip.get_ipv6() + 12, 4);
	} else {
		addr4->sin_addr.s_addr = INADDR_ANY;
	}
	return sizeof(struct sockaddr_in);
}

// The reverse of _set_addr_storage. For families other than IPv4 and IPv6 both outputs keep their
// previous values.
void NetSocketPosix::_set_ip_port(IP_Address &r_ip, uint16_t &r_port, const struct sockaddr_storage *p_addr) {
	if (p_addr->ss_family == AF_INET) {
		const struct sockaddr_in *addr4 = reinterpret_cast<const struct sockaddr_in *>(p_addr);
		r_ip.set_ipv4(reinterpret_cast<const uint8_t *>(&addr4->sin_addr.s_addr));
		r_port = ntohs(addr4->sin_port);
	} else if (p_addr->ss_family == AF_INET6) {
		const struct sockaddr_in6 *addr6 = reinterpret_cast<const struct sockaddr_in6 *>(p_addr);
		r_ip.set_ipv6(addr6->sin6_addr.s6_addr);
		r_port = ntohs(addr6->sin6_port);
	}
}

NetSocket *NetSocketPosix::_create_func() {
	return memnew(NetSocketPosix);
}

void NetSocketPosix::make_default() {
	_create = &NetSocketPosix::_create_func;
}

// Takes over an existing descriptor without closing one already held, so it is meant for a fresh
// object, as in accept.
void NetSocketPosix::_set_socket(int p_sock, IP::Type p_ip_type, bool p_is_stream) {
	_sock = p_sock;
	_ip_type = p_ip_type;
	_is_stream = p_is_stream;
}

// Binding accepts the wildcard, meaning all local addresses; a destination must be a valid
// address. After that the family has to match the socket unless it is TYPE_ANY: an IPv4 socket
// refuses an IPv6 address, while a dual-stack one takes both.
bool NetSocketPosix::_can_use_ip(const IP_Address &p_ip, bool p_for_bind) const {
	if (p_for_bind && !(p_ip.is_valid() || p_ip.is_wildcard())) {
		return false;
	}
	if (!p_for_bind && !p_ip.is_valid()) {
		return false;
	}
	const IP::Type type = p_ip.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	return !(_ip_type != IP::TYPE_ANY && !p_ip.is_wildcard() && _ip_type != type);
}

// ip_type is both input and output: a request for TYPE_ANY comes back as TYPE_IPV4 if the fallback
// was needed, so callers should read it again afterwards.
Error NetSocketPosix::open(Type p_sock_type, IP::Type &ip_type) {
	SOCK_FAIL_V("open", is_open(), ERR_ALREADY_IN_USE, "is_open()\" is true. Returned: ERR_ALREADY_IN_USE");
	SOCK_FAIL_V("open", ip_type > IP::TYPE_ANY || ip_type < IP::TYPE_NONE, ERR_INVALID_PARAMETER, "ip_type > IP::TYPE_ANY || ip_type < IP::TYPE_NONE\" is true. Returned: ERR_INVALID_PARAMETER");

	const int family = ip_type == IP::TYPE_IPV4 ? AF_INET : AF_INET6;
	const int protocol = p_sock_type == TYPE_TCP ? IPPROTO_TCP : IPPROTO_UDP;
	const int type = p_sock_type == TYPE_TCP ? SOCK_STREAM : SOCK_DGRAM;
	_sock = socket(family, type, protocol);

	if (_sock == -1 && ip_type == IP::TYPE_ANY) {
		// No dual stack on this system: fall back to IPv4.
		ip_type = IP::TYPE_IPV4;
		_sock = socket(AF_INET, type, protocol);
	}
	if (unlikely(_sock == -1)) {
		report_error("open", NET_SOCKET_FILE, __LINE__, "Condition \"_sock == -1\" is true. Returned: FAILED");
		return FAILED;
	}
	// Stored before the option setters below, because they read _ip_type to decide whether the
	// option applies.
	_ip_type = ip_type;

	if (ip_type != IP::TYPE_IPV4) {
		// TYPE_IPV6 turns the restriction on, and TYPE_ANY turns it off so that IPv4 traffic
		// arrives on the same socket. It is done here because the option has to be settled before
		// bind.
		set_ipv6_only_enabled(ip_type != IP::TYPE_ANY);
	}
	if (protocol == IPPROTO_UDP) {
		// On a pure IPv6 socket this returns ERR_UNAVAILABLE, which is ignored.
		set_broadcasting_enabled(false);
	}
	_is_stream = p_sock_type == TYPE_TCP;
	// Keeps the descriptor from leaking into programs started with exec.
	fcntl(_sock, F_SETFD, FD_CLOEXEC);
	return OK;
}

// Resets the fields as well, so a repeated call does nothing and the object can be opened again.
void NetSocketPosix::close() {
	if (_sock != -1) {
		::close(_sock);
	}
	_sock = -1;
	_ip_type = IP::TYPE_NONE;
	_is_stream = false;
}

Error NetSocketPosix::bind(IP_Address p_addr, uint16_t p_port) {
	OPEN_CHECK_V("bind", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	// A rejected address returns with the socket still open, unlike a failed system call below.
	SOCK_FAIL_V("bind", !_can_use_ip(p_addr, true), ERR_INVALID_PARAMETER, "!_can_use_ip(p_addr, true)\" is true. Returned: ERR_INVALID_PARAMETER");

	struct sockaddr_storage addr;
	const size_t addr_size = _set_addr_storage(&addr, p_addr, p_port, _ip_type);
	if (addr_size == 0 || ::bind(_sock, reinterpret_cast<struct sockaddr *>(&addr), addr_size) != 0) {
		// Comes before close, which could replace errno.
		_get_socket_error();
		print_verbose("Failed to bind socket.");
		close();
		return ERR_UNAVAILABLE;
	}
	return OK;
}

Error NetSocketPosix::listen(int p_max_pending) {
	OPEN_CHECK_V("listen", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	if (::listen(_sock, p_max_pending) != 0) {
		_get_socket_error();
		print_verbose("Failed to listen from socket.");
		close();
		return FAILED;
	}
	return OK;
}

// On a non-blocking socket this can be called repeatedly: the first call usually gives ERR_BUSY
// (EINPROGRESS), calls during the handshake give it again (EALREADY), and once connected the
// result is OK (EISCONN).
Error NetSocketPosix::connect_to_host(IP_Address p_host, uint16_t p_port) {
	OPEN_CHECK_V("connect_to_host", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	SOCK_FAIL_V("connect_to_host", !_can_use_ip(p_host, false), ERR_INVALID_PARAMETER, "!_can_use_ip(p_host, false)\" is true. Returned: ERR_INVALID_PARAMETER");

	struct sockaddr_storage addr;
	const size_t addr_size = _set_addr_storage(&addr, p_host, p_port, _ip_type);
	if (addr_size != 0 && ::connect(_sock, reinterpret_cast<struct sockaddr *>(&addr), addr_size) == 0) {
		return OK;
	}
	// With addr_size 0 no connect was attempted, so errno says nothing about it and the case is
	// treated as a plain failure.
	switch (addr_size == 0 ? SOCKET_OTHER_ERROR : _get_socket_error()) {
		case SOCKET_IS_CONNECTED:
			return OK;
		case SOCKET_IN_PROGRESS:
		case SOCKET_WOULD_BLOCK:
			return ERR_BUSY;
		default:
			print_verbose("Connection to remote host failed!");
			close();
			return FAILED;
	}
}

// Waits up to p_timeout milliseconds; 0 checks and returns at once, and a negative value waits
// without limit. A timeout gives ERR_BUSY. The socket stays open after a failure.
Error NetSocketPosix::poll(PollType p_type, int p_timeout) const {
	OPEN_CHECK_V("poll", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	struct pollfd pfd;
	pfd.fd = _sock;
	pfd.events = POLLIN;
	pfd.revents = 0;
	switch (p_type) {
		case POLL_TYPE_IN:
			pfd.events = POLLIN;
			break;
		case POLL_TYPE_OUT:
			pfd.events = POLLOUT;
			break;
		case POLL_TYPE_IN_OUT:
			pfd.events = POLLOUT | POLLIN;
			break;
	}
	const int ret = ::poll(&pfd, 1, p_timeout);
	// poll counts a descriptor with an error condition as ready, so a positive result alone does
	// not mean success. A hang-up without POLLERR still gives OK, and the next recv then shows the
	// end of the stream.
	if (ret < 0 || (pfd.revents & POLLERR)) {
		_get_socket_error();
		print_verbose("Error when polling socket.");
		return FAILED;
	}
	if (ret == 0) {
		return ERR_BUSY;
	}
	return OK;
}

// On a stream, OK with r_read 0 for a non-empty buffer means that the peer has finished sending.
// On failure r_read is -1.
Error NetSocketPosix::recv(uint8_t *p_buffer, int p_len, int &r_read) {
	OPEN_CHECK_V("recv", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	const ssize_t count = ::recv(_sock, p_buffer, p_len, 0);
	r_read = int(count);
	if (count < 0 && _get_socket_error() == SOCKET_WOULD_BLOCK) {
		return ERR_BUSY;
	}
	return count < 0 ? FAILED : OK;
}

// With p_peek the data stays queued and the next call returns it again. A datagram longer than
// p_len is cut, and the excess is lost unless peeking.
Error NetSocketPosix::recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port, bool p_peek) {
	OPEN_CHECK_V("recvfrom", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	struct sockaddr_storage from;
	socklen_t len = sizeof(struct sockaddr_storage);
	// Zeroed so that the family check below sees no valid family when the system supplies no
	// sender address, as can happen on a connected stream.
	memset(&from, 0, len);
	const ssize_t count = ::recvfrom(_sock, p_buffer, p_len, p_peek ? MSG_PEEK : 0, reinterpret_cast<struct sockaddr *>(&from), &len);
	r_read = int(count);
	if (count < 0) {
		return _get_socket_error() == SOCKET_WOULD_BLOCK ? ERR_BUSY : FAILED;
	}
	if (from.ss_family != AF_INET && from.ss_family != AF_INET6) {
		report_error("recvfrom", NET_SOCKET_FILE, __LINE__, "Method failed. Returning: FAILED");
		return FAILED;
	}
	_set_ip_port(r_ip, r_port, &from);
	return OK;
}

Error NetSocketPosix::send(const uint8_t *p_buffer, int p_len, int &r_sent) {
	OPEN_CHECK_V("send", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	// Writing to a stream whose peer has closed raises SIGPIPE, which ends the process by default.
	// With this flag the call fails with an error code instead.
	const int flags = _is_stream ? MSG_NOSIGNAL : 0;
	const ssize_t count = ::send(_sock, p_buffer, p_len, flags);
	// A stream may take only part of the data and still give OK: with p_len 1000 and r_sent 600,
	// the caller has to send the remaining 400 bytes.
	r_sent = int(count);
	if (count < 0) {
		return _get_socket_error() == SOCKET_WOULD_BLOCK ? ERR_BUSY : FAILED;
	}
	return OK;
}

Error NetSocketPosix::sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) {
	OPEN_CHECK_V("sendto", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	struct sockaddr_storage addr;
	const size_t addr_size = _set_addr_storage(&addr, p_ip, p_port, _ip_type);
	if (addr_size == 0) {
		// Matches the -1 that a failed system call would leave in r_sent.
		r_sent = -1;
		return FAILED;
	}
	const ssize_t count = ::sendto(_sock, p_buffer, p_len, 0, reinterpret_cast<struct sockaddr *>(&addr), addr_size);
	r_sent = int(count);
	if (count < 0) {
		return _get_socket_error() == SOCKET_WOULD_BLOCK ? ERR_BUSY : FAILED;
	}
	return OK;
}

// Returns an empty reference on failure, which on a non-blocking listener includes the ordinary
// case of no waiting connection. The listener stays open either way.
Ref<NetSocket> NetSocketPosix::accept(IP_Address &r_ip, uint16_t &r_port) {
	Ref<NetSocket> out;
	OPEN_CHECK_V("accept", out, "out");
	struct sockaddr_storage their_addr;
	socklen_t size = sizeof(their_addr);
	const int fd = ::accept(_sock, reinterpret_cast<struct sockaddr *>(&their_addr), &size);
	if (fd == -1) {
		_get_socket_error();
		print_verbose("Error when accepting socket connection.");
		return out;
	}
	_set_ip_port(r_ip, r_port, &their_addr);
	NetSocketPosix *ns = memnew(NetSocketPosix);
	// The new object inherits the listener's address type and stream flag. It needs the descriptor
	// before set_blocking_enabled can work on it.
	ns->_set_socket(fd, _ip_type, _is_stream);
	fcntl(fd, F_SETFD, FD_CLOEXEC);
	// Accepted sockets start non-blocking whatever the listener's own mode is.
	ns->set_blocking_enabled(false);
	return Ref<NetSocket>(ns);
}

// Returns 0 when nothing is waiting and -1 on failure, so callers must tell the two apart.
int NetSocketPosix::get_available_bytes() const {
	OPEN_CHECK_V("get_available_bytes", -1, "-1");
	int len = 0;
	if (ioctl(_sock, FIONREAD, &len) != 0) {
		_get_socket_error();
		print_verbose("Error when checking available bytes on socket.");
		return -1;
	}
	return len;
}

Error NetSocketPosix::set_broadcasting_enabled(bool p_enabled) {
	OPEN_CHECK_V("set_broadcasting_enabled", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	// IPv6 has no broadcast.
	if (_ip_type == IP::TYPE_IPV6) {
		return ERR_UNAVAILABLE;
	}
	const int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, SOL_SOCKET, SO_BROADCAST, &par, sizeof(int)) != 0) {
		socket_warning("set_broadcasting_enabled", __LINE__, "Unable to change broadcast setting");
		return FAILED;
	}
	return OK;
}

void NetSocketPosix::set_blocking_enabled(bool p_enabled) {
	OPEN_CHECK("set_blocking_enabled");
	int opts = fcntl(_sock, F_GETFL);
	// Starts as a failure so that an unsuccessful F_GETFL also leads to the warning.
	int ret = -1;
	if (opts >= 0) {
		// Changes one bit of the flags just read, so the other status flags survive.
		ret = fcntl(_sock, F_SETFL, p_enabled ? (opts & ~O_NONBLOCK) : (opts | O_NONBLOCK));
	}
	if (ret != 0) {
		socket_warning("set_blocking_enabled", __LINE__, "Unable to change non-block mode");
	}
}

void NetSocketPosix::set_ipv6_only_enabled(bool p_enabled) {
	OPEN_CHECK("set_ipv6_only_enabled");
	if (unlikely(_ip_type == IP::TYPE_IPV4)) {
		report_error("set_ipv6_only_enabled", NET_SOCKET_FILE, __LINE__, "Condition \"_ip_type == IP::TYPE_IPV4\" is true.");
		return;
	}
	const int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, IPPROTO_IPV6, IPV6_V6ONLY, &par, sizeof(int)) != 0) {
		socket_warning("set_ipv6_only_enabled", __LINE__, "Unable to change IPv4 address mapping over IPv6 option");
	}
}

// Turns off the delay that gathers small writes into larger packets. The option belongs to TCP,
// hence the refusal on datagram sockets.
void NetSocketPosix::set_tcp_no_delay_enabled(bool p_enabled) {
	OPEN_CHECK("set_tcp_no_delay_enabled");
	if (unlikely(!_is_stream)) {
		report_error("set_tcp_no_delay_enabled", NET_SOCKET_FILE, __LINE__, "Condition \"!_is_stream\" is true.");
		return;
	}
	const int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, IPPROTO_TCP, TCP_NODELAY, &par, sizeof(int)) != 0) {
		report_error("set_tcp_no_delay_enabled", NET_SOCKET_FILE, __LINE__, "Unable to set TCP no delay option");
	}
}

// Has to be set before bind to affect it, for example to rebind a port whose old connections are
// still in TIME_WAIT.
void NetSocketPosix::set_reuse_address_enabled(bool p_enabled) {
	OPEN_CHECK("set_reuse_address_enabled");
	const int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, SOL_SOCKET, SO_REUSEADDR, &par, sizeof(int)) != 0) {
		socket_warning("set_reuse_address_enabled", __LINE__, "Unable to set socket REUSEADDR option!");
	}
}

// Lets several sockets bind the same address and port; each of them must set the option before its
// own bind.
void NetSocketPosix::set_reuse_port_enabled(bool p_enabled) {
	OPEN_CHECK("set_reuse_port_enabled");
	const int par = p_enabled ? 1 : 0;
	if (setsockopt(_sock, SOL_SOCKET, SO_REUSEPORT, &par, sizeof(int)) != 0) {
		socket_warning("set_reuse_port_enabled", __LINE__, "Unable to set socket REUSEPORT option!");
	}
}

// Joins or leaves a group on the interface named p_if_name. IPv4 identifies the interface by one
// of its IPv4 addresses and IPv6 by its numeric index, so the name is first looked up in the local
// interface list.
Error NetSocketPosix::_change_multicast_group(IP_Address p_ip, String p_if_name, bool p_add) {
	OPEN_CHECK_V("_change_multicast_group", ERR_UNCONFIGURED, "ERR_UNCONFIGURED");
	SOCK_FAIL_V("_change_multicast_group", !_can_use_ip(p_ip, false), ERR_INVALID_PARAMETER, "!_can_use_ip(p_ip, false)\" is true. Returned: ERR_INVALID_PARAMETER");

	// The option level follows the group's family, also on a dual-stack socket.
	const IP::Type type = (_ip_type == IP::TYPE_ANY && p_ip.is_ipv4()) ? IP::TYPE_IPV4 : _ip_type;
	const int level = type == IP::TYPE_IPV4 ? IPPROTO_IP : IPPROTO_IPV6;

	IP_Address if_ip;
	uint32_t if_v6id = 0;
	Map<String, IP::LocalInterface> interfaces;
	if (IP::get_singleton()) {
		IP::get_singleton()->get_local_interfaces(&interfaces);
	}
	for (Map<String, IP::LocalInterface>::Element *e = interfaces.front(); e; e = e->next()) {
		IP::LocalInterface &c = e->value();
		if (c.name != p_if_name) {
			continue;
		}
		// The index is held as text, so "2" becomes 2. For an IPv6 socket that is enough and the
		// address scan is skipped.
		if_v6id = uint32_t(c.index.to_int());
		if (type == IP::TYPE_IPV6) {
			break;
		}
		// Also runs for an IPv6 group on a dual-stack socket, where type is still TYPE_ANY; the
		// IPv6 branch below then ignores if_ip.
		for (List<IP_Address>::Element *a = c.addresses.front(); a; a = a->next()) {
			if (a->get().is_ipv4()) {
				if_ip = a->get();
				break;
			}
		}
		break;
	}

	int ret = -1;
	if (level == IPPROTO_IP) {
		// Catches an unknown interface name as well as an interface without an IPv4 address. The
		// IPv6 branch has no such check: an unknown name leaves index 0, which lets the system
		// choose the interface.
		SOCK_FAIL_V("_change_multicast_group", !if_ip.is_valid(), ERR_INVALID_PARAMETER, "!if_ip.is_valid()\" is true. Returned: ERR_INVALID_PARAMETER");
		struct ip_mreq greq;
		memcpy(&greq.imr_multiaddr, p_ip.get_ipv6() + 12, 4);
		memcpy(&greq.imr_interface, if_ip.get_ipv6() + 12, 4);
		ret = setsockopt(_sock, level, p_add ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &greq, sizeof(greq));
	} else {
		struct ipv6_mreq greq;
		memcpy(&greq.ipv6mr_multiaddr, p_ip.get_ipv6(), 16);
		greq.ipv6mr_interface = if_v6id;
		ret = setsockopt(_sock, level, p_add ? IPV6_ADD_MEMBERSHIP : IPV6_DROP_MEMBERSHIP, &greq, sizeof(greq));
	}
	SOCK_FAIL_V("_change_multicast_group", ret != 0, FAILED, "ret != 0\" is true. Returned: FAILED");
	return OK;
}

Error NetSocketPosix::join_multicast_group(const IP_Address &p_multi_address, String p_if_name) {
	return _change_multicast_group(p_multi_address, p_if_name, true);
}

// Membership is held per interface, so pass the interface name that was used to join.
Error NetSocketPosix::leave_multicast_group(const IP_Address &p_multi_address, String p_if_name) {
	return _change_multicast_group(p_multi_address, p_if_name, false);
}

// The object owns its descriptor, so destroying it ends the connection or listener.
NetSocketPosix::~NetSocketPosix() {
	close();
}
