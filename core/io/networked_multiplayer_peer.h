#pragma once

// The transport under the high-level multiplayer layer: a packet peer that
// knows remote peers by id, sends to a chosen target with a chosen delivery
// guarantee and announces peers arriving and leaving through signals.

#include "core/io/packet_peer.h"

class NetworkedMultiplayerPeer : public PacketPeer {
	OVCLASS(NetworkedMultiplayerPeer, PacketPeer);

protected:
	static void register_bindings();

public:
	enum {
		TARGET_PEER_BROADCAST = 0,
		TARGET_PEER_SERVER = 1,
	};

	enum TransferMode {
		TRANSFER_MODE_UNRELIABLE,
		TRANSFER_MODE_UNRELIABLE_ORDERED,
		TRANSFER_MODE_RELIABLE,
	};

	enum ConnectionStatus {
		CONNECTION_DISCONNECTED,
		CONNECTION_CONNECTING,
		CONNECTION_CONNECTED,
	};

	virtual void set_transfer_mode(TransferMode p_mode) = 0;
	virtual TransferMode get_transfer_mode() const = 0;
	// 0 sends to every peer, a negative id to every peer but that one.
	virtual void set_target_peer(int p_peer_id) = 0;
	// The sender of the packet the next get_packet returns.
	virtual int get_packet_peer() const = 0;
	virtual bool is_server() const = 0;
	virtual void poll() = 0;
	virtual int get_unique_id() const = 0;
	virtual void set_refuse_new_connections(bool p_enable) = 0;
	virtual bool is_refusing_new_connections() const = 0;
	virtual ConnectionStatus get_connection_status() const = 0;

	NetworkedMultiplayerPeer() {}
};
