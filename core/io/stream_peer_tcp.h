#pragma once

// A byte stream over one TCP connection. The socket is always non-blocking;
// connecting advances when the status is asked for or data moves, and gives
// up after "network/limits/tcp/connect_timeout_seconds".
//
//     Ref<StreamPeerTCP> tcp;
//     tcp.instance();
//     tcp->connect_to_host(IP_Address("127.0.0.1"), 8080);
//     while (tcp->get_status() == StreamPeerTCP::STATUS_CONNECTING) { ... }
//     tcp->put_data(bytes, count);

#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/io/stream_peer.h"

class StreamPeerTCP : public StreamPeer {
	OVCLASS(StreamPeerTCP, StreamPeer);

public:
	enum Status {
		STATUS_NONE,
		STATUS_CONNECTING,
		STATUS_CONNECTED,
		STATUS_ERROR,
	};

protected:
	Ref<NetSocket> _sock;
	uint64_t connect_deadline = 0;
	Status status = STATUS_NONE;
	IP_Address connected_host;
	uint16_t connected_port = 0;

	Error _connect(const String &p_address, int p_port);
	Error _poll_connection();
	Error write(const uint8_t *p_data, int p_bytes, int &r_sent, bool p_block);
	Error read(uint8_t *p_buffer, int p_bytes, int &r_received, bool p_block);

	static void register_bindings();

public:
	void accept_socket(Ref<NetSocket> p_sock, IP_Address p_host, uint16_t p_port);

	Error connect_to_host(const IP_Address &p_host, uint16_t p_port);
	bool is_connected_to_host() const;
	IP_Address get_connected_host() const { return connected_host; }
	uint16_t get_connected_port() const { return connected_port; }
	void disconnect_from_host();

	int get_available_bytes() const override;
	Status get_status();

	void set_no_delay(bool p_enabled);

	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;

	StreamPeerTCP();
	~StreamPeerTCP();
};
