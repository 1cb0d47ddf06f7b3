#pragma once

// The socket interface over BSD sockets: IPv4, IPv6 or dual stack, TCP or
// UDP, with the system's error numbers mapped onto engine errors.

#include "core/io/net_socket.h"

struct sockaddr_storage;

class NetSocketPosix : public NetSocket {
	int _sock = -1;
	IP::Type _ip_type = IP::TYPE_NONE;
	bool _is_stream = false;

	enum SocketErrorKind {
		SOCKET_WOULD_BLOCK,
		SOCKET_IS_CONNECTED,
		SOCKET_IN_PROGRESS,
		SOCKET_OTHER_ERROR,
	};

	static SocketErrorKind _get_socket_error();
	static NetSocket *_create_func();
	void _set_socket(int p_sock, IP::Type p_ip_type, bool p_is_stream);
	bool _can_use_ip(const IP_Address &p_ip, bool p_for_bind) const;
	Error _change_multicast_group(IP_Address p_ip, String p_if_name, bool p_add);

public:
	// Fills the socket address for the family and gives its length, 0 when
	// the address does not suit the family.
	static size_t _set_addr_storage(struct sockaddr_storage *p_addr, const IP_Address &p_ip, uint16_t p_port, IP::Type p_ip_type);
	static void _set_ip_port(IP_Address &r_ip, uint16_t &r_port, const struct sockaddr_storage *p_addr);

	// Installs this implementation as the platform's socket creator.
	static void make_default();

	Error open(Type p_sock_type, IP::Type &ip_type) override;
	void close() override;
	Error bind(IP_Address p_addr, uint16_t p_port) override;
	Error listen(int p_max_pending) override;
	Error connect_to_host(IP_Address p_host, uint16_t p_port) override;
	Error poll(PollType p_type, int p_timeout) const override;
	Error recv(uint8_t *p_buffer, int p_len, int &r_read) override;
	Error recvfrom(uint8_t *p_buffer, int p_len, int &r_read, IP_Address &r_ip, uint16_t &r_port, bool p_peek = false) override;
	Error send(const uint8_t *p_buffer, int p_len, int &r_sent) override;
	Error sendto(const uint8_t *p_buffer, int p_len, int &r_sent, IP_Address p_ip, uint16_t p_port) override;
	Ref<NetSocket> accept(IP_Address &r_ip, uint16_t &r_port) override;

	bool is_open() const override { return _sock != -1; }
	int get_available_bytes() const override;

	Error set_broadcasting_enabled(bool p_enabled) override;
	void set_blocking_enabled(bool p_enabled) override;
	void set_ipv6_only_enabled(bool p_enabled) override;
	void set_tcp_no_delay_enabled(bool p_enabled) override;
	void set_reuse_address_enabled(bool p_enabled) override;
	virtual void set_reuse_port_enabled(bool p_enabled);
	Error join_multicast_group(const IP_Address &p_multi_address, String p_if_name) override;
	Error leave_multicast_group(const IP_Address &p_multi_address, String p_if_name) override;

	NetSocketPosix() {}
	~NetSocketPosix();
};
