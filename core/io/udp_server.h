#pragma once

// UDP shaped like connections: one listening socket; each new sender
// becomes a pending PacketPeerUDP sharing that socket, fed by poll.
//
//     Ref<UDPServer> server;
//     server.instance();
//     server->listen(4242);
//     ... each frame ...
//     server->poll();
//     if (server->is_connection_available()) {
//         Ref<PacketPeerUDP> peer = server->take_connection();
//     }

#include "core/io/net_socket.h"
#include "core/io/packet_peer_udp.h"
#include "core/list.h"

class UDPServer : public Reference {
	OVCLASS(UDPServer, Reference);

protected:
	enum {
		PACKET_BUFFER_SIZE = 65536,
	};

	struct Peer {
		PacketPeerUDP *peer = nullptr;
		IP_Address ip;
		uint16_t port = 0;

		bool matches(const IP_Address &p_ip, uint16_t p_port) const {
			return ip == p_ip && port == p_port;
		}
	};

	uint8_t receive_buffer[PACKET_BUFFER_SIZE];
	List<Peer> peers;
	List<Peer> pending;
	int max_pending_connections = 16;
	Ref<NetSocket> _sock;

	static void register_bindings();

public:
	// Drops the taken peer of the remote end from the list.
	void remove_peer(IP_Address p_peer, int p_port);
	Error listen(uint16_t p_port, const IP_Address &p_bind_address = IP_Address("*"));
	Error poll();
	bool is_listening() const;
	bool is_connection_available() const;
	void set_max_pending_connections(int p_max);
	int get_max_pending_connections() const { return max_pending_connections; }
	Ref<PacketPeerUDP> take_connection();
	void stop();

	UDPServer();
	~UDPServer();
};
