#pragma once

// Byte streams. A concrete stream gives five primitives; the base builds the
// typed reads and writes on them (integers, floats, strings and encoded
// values), little-endian unless big_endian is set.
//
//     Ref<StreamPeerBuffer> buffer;
//     buffer.instance();
//     buffer->put_u16(513);
//     buffer->seek(0);
//     uint16_t value = buffer->get_u16();   // 513

#include "core/array.h"
#include "core/pool_vector.h"
#include "core/reference.h"

class StreamPeer : public Reference {
	OVCLASS(StreamPeer, Reference);

	Error _put_data(const PoolVector<uint8_t> &p_data);
	Array _put_partial_data(const PoolVector<uint8_t> &p_data);
	Array _get_data(int p_bytes);
	Array _get_partial_data(int p_bytes);

	bool big_endian = false;

	// Writes the value's bytes in the stream's byte order.
	void _put_bytes(uint64_t p_value, int p_size);
	// Reads a value of the size in the stream's byte order; missing bytes
	// read as zero.
	uint64_t _get_bytes(int p_size);

protected:
	static void register_bindings();

public:
	virtual Error put_data(const uint8_t *p_data, int p_bytes) = 0;
	virtual Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) = 0;
	virtual Error get_data(uint8_t *p_buffer, int p_bytes) = 0;
	virtual Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) = 0;
	virtual int get_available_bytes() const = 0;

	void set_big_endian(bool p_big_endian) { big_endian = p_big_endian; }
	bool is_big_endian_enabled() const { return big_endian; }

	void put_8(int8_t p_val);
	void put_u8(uint8_t p_val);
	void put_16(int16_t p_val);
	void put_u16(uint16_t p_val);
	void put_32(int32_t p_val);
	void put_u32(uint32_t p_val);
	void put_64(int64_t p_val);
	void put_u64(uint64_t p_val);
	void put_float(float p_val);
	void put_double(double p_val);
	void put_string(const String &p_string);
	void put_utf8_string(const String &p_string);
	void put_var(const Variant &p_variant, bool p_full_objects = false);

	uint8_t get_u8();
	int8_t get_8();
	uint16_t get_u16();
	int16_t get_16();
	uint32_t get_u32();
	int32_t get_32();
	uint64_t get_u64();
	int64_t get_64();
	float get_float();
	double get_double();
	String get_string(int p_bytes = -1);
	String get_utf8_string(int p_bytes = -1);
	Variant get_var(bool p_allow_objects = false);

	StreamPeer() {}
};

// A stream over an in-memory byte array with one position for reading and
// writing; writes past the end grow the array.
class StreamPeerBuffer : public StreamPeer {
	OVCLASS(StreamPeerBuffer, StreamPeer);

	PoolVector<uint8_t> data;
	int position = 0;

protected:
	static void register_bindings();

public:
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	int get_available_bytes() const override;

	void seek(int p_pos);
	int get_size() const { return data.size(); }
	int get_position() const { return position; }
	void resize(int p_size);

	void set_data_array(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data_array() const { return data; }

	void clear();
	Ref<StreamPeerBuffer> duplicate() const;

	StreamPeerBuffer() {}
};
