#pragma once

// Packets over UDP: every datagram is one packet. Received datagrams are
// queued with their sender in a byte ring and handed out one at a time.
//
//     Ref<PacketPeerUDP> udp;
//     udp.instance();
//     udp->listen(4242);
//     udp->set_dest_address("127.0.0.1", 4243);
//     udp->put_var("hello");

#include "core/io/ip.h"
#include "core/io/net_socket.h"
#include "core/io/packet_peer.h"

class UDPServer;

class PacketPeerUDP : public PacketPeer {
	OVCLASS(PacketPeerUDP, PacketPeer);

protected:
	enum {
		PACKET_BUFFER_SIZE = 65536,
	};

	RingBuffer<uint8_t> receive_ring;
	uint8_t receive_buffer[PACKET_BUFFER_SIZE];
	uint8_t packet_buffer[PACKET_BUFFER_SIZE];
	IP_Address packet_ip;
	int packet_port = 0;
	int queue_count = 0;

	IP_Address peer_addr;
	int peer_port = 0;
	bool connected = false;
	bool blocking = true;
	bool broadcast = false;
	UDPServer *udp_server = nullptr;
	Ref<NetSocket> _sock;

	static void register_bindings();

	String _get_packet_ip() const { return String(get_packet_address()); }
	Error _set_dest_address(const String &p_address, int p_port);
	Error _poll();
	// Opens the socket for sending to the address's family.
	Error _open_for(const IP_Address &p_address);
	void _clear_queue();

public:
	void set_blocking_mode(bool p_enable) { blocking = p_enable; }

	Error listen(int p_port, const IP_Address &p_bind_address = IP_Address("*"), int p_recv_buffer_size = 65536);
	void close();
	Error wait();
	bool is_listening() const;

	Error connect_shared_socket(Ref<NetSocket> p_sock, IP_Address p_ip, uint16_t p_port, UDPServer *p_server);
	void disconnect_shared_socket();
	// Queues one datagram of a server-fed peer; ERR_OUT_OF_MEMORY when the
	// ring has no room.
	Error store_packet(IP_Address p_ip, uint32_t p_port, uint8_t *p_buf, int p_buf_size);

	Error connect_to_host(const IP_Address &p_host, int p_port);
	bool is_connected_to_host() const { return connected; }

	IP_Address get_packet_address() const { return packet_ip; }
	int get_packet_port() const { return packet_port; }
	void set_dest_address(const IP_Address &p_address, int p_port);

	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	int get_available_packet_count() const override;
	int get_max_packet_size() const override { return 512; }

	void set_broadcast_enabled(bool p_enabled);
	Error join_multicast_group(IP_Address p_multi_address, String p_if_name);
	Error leave_multicast_group(IP_Address p_multi_address, String p_if_name);

	PacketPeerUDP();
	~PacketPeerUDP();
};
