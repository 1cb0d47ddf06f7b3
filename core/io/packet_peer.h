#pragma once

// Connections that move whole packets. A derived class gives four
// primitives (count, fetch, send, largest packet); the base builds byte-array
// and encoded-value forms on them.
//
//     Ref<PacketPeer> peer = ...;
//     peer->put_var(Vector3(1, 2, 3));
//     while (peer->get_available_packet_count() > 0) {
//         Variant value;
//         if (peer->get_var(value) == OK) { ... }
//     }

#include "core/io/stream_peer.h"
#include "core/pool_vector.h"
#include "core/reference.h"
#include "core/ring_buffer.h"
#include "core/vector.h"

class PacketPeer : public Reference {
	OVCLASS(PacketPeer, Reference);

	Variant _bnd_get_var(bool p_allow_objects = false);
	Error _put_packet(const PoolVector<uint8_t> &p_buffer);
	PoolVector<uint8_t> _get_packet();
	Error _get_packet_error() const { return packet_error; }

	Error packet_error = OK;
	bool allow_object_decoding = false;
	int encode_buffer_max_size = 8 * 1024 * 1024;
	PoolVector<uint8_t> encode_buffer;

protected:
	static void register_bindings();

public:
	virtual int get_available_packet_count() const = 0;
	// On OK the bytes stay the peer's and valid until its next call.
	virtual Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) = 0;
	virtual Error put_packet(const uint8_t *p_buffer, int p_buffer_size) = 0;
	virtual int get_max_packet_size() const = 0;

	virtual Error get_packet_pool(PoolVector<uint8_t> &r_buffer);
	virtual Error put_packet_pool(const PoolVector<uint8_t> &p_buffer);
	virtual Error get_var(Variant &r_variant, bool p_allow_objects = false);
	virtual Error put_var(const Variant &p_packet, bool p_full_objects = false);

	void set_allow_object_decoding(bool p_enable) { allow_object_decoding = p_enable; }
	bool is_object_decoding_allowed() const { return allow_object_decoding; }

	// Between 1024 bytes and 256 MiB, rounded up to a power of two.
	void set_encode_buffer_max_size(int p_max_size);
	int get_encode_buffer_max_size() const { return encode_buffer_max_size; }
	int get_encode_buffer_size() const { return encode_buffer.size(); }

	PacketPeer() {}
	~PacketPeer() {}
};

// Length-prefixed packets over a stream peer: each packet is a 4-byte
// little-endian length and its bytes, handed out once wholly received.
class PacketPeerStream : public PacketPeer {
	OVCLASS(PacketPeerStream, PacketPeer);

	Ref<StreamPeer> peer;
	// Filled by every packet operation, also the const count.
	mutable RingBuffer<uint8_t> ring_buffer;
	mutable Vector<uint8_t> input_buffer;
	Vector<uint8_t> output_buffer;

	Error _poll_buffer() const;

protected:
	static void register_bindings();

public:
	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;

	void set_stream_peer(const Ref<StreamPeer> &p_peer);
	Ref<StreamPeer> get_stream_peer() const { return peer; }
	void set_input_buffer_max_size(int p_max_size);
	int get_input_buffer_max_size() const { return input_buffer.size() - 4; }
	void set_output_buffer_max_size(int p_max_size);
	int get_output_buffer_max_size() const { return output_buffer.size() - 4; }

	PacketPeerStream();
};
