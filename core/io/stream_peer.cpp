/*
 * Turns raw byte transfer into typed reads and writes, and implements that transfer over a
 * growable byte array. Integers and floats pass through _put_bytes and _get_bytes, the one place
 * where byte order is applied, and these call the virtual put_data and get_data. Strings and
 * encoded values are written as a 32-bit byte count followed by their bytes, and read back through
 * read_bounded. The underscored wrappers adapt raw pointers and output parameters to arrays that
 * scripts can use. Reader and writer must agree on the byte order and on the sequence of types,
 * because the stream stores no type marks for plain numbers and strings.
 */
#include "core/io/stream_peer.h"

#include "core/io/marshalls.h"
#include "core/method_bind_ext.inc"

#include <cstring>

static const char *const STREAM_PEER_FILE = "core/io/stream_peer";

Error StreamPeer::_put_data(const PoolVector<uint8_t> &p_data) {
	const int len = p_data.size();
	if (len == 0) {
		return OK;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	return put_data(r.ptr(), len);
}

// Returns a two-element array, the error code and then the count sent. The count is forced to 0 on
// an error, whatever the stream put in it.
Array StreamPeer::_put_partial_data(const PoolVector<uint8_t> &p_data) {
	Array ret;
	const int len = p_data.size();
	if (len == 0) {
		ret.push_back(OK);
		ret.push_back(0);
		return ret;
	}
	PoolVector<uint8_t>::Read r = p_data.read();
	int sent = 0;
	const Error err = put_partial_data(r.ptr(), len, sent);
	if (err != OK) {
		sent = 0;
	}
	ret.push_back(err);
	ret.push_back(sent);
	return ret;
}

Array StreamPeer::_get_data(int p_bytes) {
	Array ret;
	PoolVector<uint8_t> data;
	data.resize(p_bytes);
	// A refused resize shows only as a size that differs from the request; a negative count ends
	// here too.
	if (data.size() != p_bytes || p_bytes < 0) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(PoolVector<uint8_t>());
		return ret;
	}
	Error err;
	{
		PoolVector<uint8_t>::Write w = data.write();
		err = get_data(w.ptr(), p_bytes);
	}
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

// Like _get_data, but the array is cut to what arrived, so a short read is not an error: asking
// for 10 bytes with 4 on hand can give OK and 4 bytes. An error gives an empty array.
Array StreamPeer::_get_partial_data(int p_bytes) {
	Array ret;
	PoolVector<uint8_t> data;
	data.resize(p_bytes);
	if (data.size() != p_bytes || p_bytes < 0) {
		ret.push_back(ERR_OUT_OF_MEMORY);
		ret.push_back(PoolVector<uint8_t>());
		return ret;
	}
	int received = 0;
	Error err;
	{
		PoolVector<uint8_t>::Write w = data.write();
		err = get_partial_data(w.ptr(), p_bytes, received);
	}
	if (err != OK) {
		data.resize(0);
	} else if (received != data.size()) {
		data.resize(received);
	}
	ret.push_back(err);
	ret.push_back(data);
	return ret;
}

// Takes the value's lowest byte first and picks its slot by byte order. For 513 (0x0201) in two
// bytes, little-endian gives 01 02 and big-endian 02 01. The size must not exceed 8, the length of
// the buffer.
void StreamPeer::_put_bytes(uint64_t p_value, int p_size) {
	uint8_t buf[8];
	for (int i = 0; i < p_size; i++) {
		const int at = big_endian ? p_size - 1 - i : i;
		buf[at] = uint8_t(p_value >> (8 * i));
	}
	put_data(buf, p_size);
}

uint64_t StreamPeer::_get_bytes(int p_size) {
	// Zeroed so that bytes the stream can't deliver count as zero. With the single byte 5 left in
	// a StreamPeerBuffer, a 16-bit read gives 5 in little-endian and 1280 in big-endian.
	uint8_t buf[8] = {};
	get_data(buf, p_size);
	uint64_t value = 0;
	for (int i = 0; i < p_size; i++) {
		const int at = big_endian ? p_size - 1 - i : i;
		value |= uint64_t(buf[at]) << (8 * i);
	}
	return value;
}

void StreamPeer::put_8(int8_t p_val) {
	put_data(reinterpret_cast<const uint8_t *>(&p_val), 1);
}

void StreamPeer::put_u8(uint8_t p_val) {
	put_data(&p_val, 1);
}

void StreamPeer::put_16(int16_t p_val) {
	// The unsigned cast keeps the two's complement pattern, so -2 is sent as 0xFFFE and get_16
	// casts it back to -2.
	_put_bytes(uint16_t(p_val), 2);
}

void StreamPeer::put_u16(uint16_t p_val) {
	_put_bytes(p_val, 2);
}

void StreamPeer::put_32(int32_t p_val) {
	_put_bytes(uint32_t(p_val), 4);
}

void StreamPeer::put_u32(uint32_t p_val) {
	_put_bytes(p_val, 4);
}

void StreamPeer::put_64(int64_t p_val) {
	_put_bytes(uint64_t(p_val), 8);
}

void StreamPeer::put_u64(uint64_t p_val) {
	_put_bytes(p_val, 8);
}

void StreamPeer::put_float(float p_val) {
	uint32_t bits;
	// Copies the bit pattern instead of converting the number, so 1.0 travels as 0x3F800000 and
	// gets the same byte ordering as an integer.
	memcpy(&bits, &p_val, 4);
	_put_bytes(bits, 4);
}

void StreamPeer::put_double(double p_val) {
	uint64_t bits;
	memcpy(&bits, &p_val, 8);
	_put_bytes(bits, 8);
}

// Sends one byte per character, keeping the low 8 bits: U+0141 goes out as 0x41, the letter A.
// Text beyond U+00FF needs put_utf8_string.
void StreamPeer::put_string(const String &p_string) {
	const int len = p_string.length();
	put_u32(uint32_t(len));
	Vector<uint8_t> bytes;
	if (bytes.resize(len) != OK) {
		return;
	}
	uint8_t *w = bytes.ptrw();
	for (int i = 0; i < len; i++) {
		w[i] = uint8_t(p_string[i]);
	}
	put_data(bytes.ptr(), len);
}

void StreamPeer::put_utf8_string(const String &p_string) {
	const NarrowString cs = p_string.encode_utf8();
	// The prefix counts encoded bytes, not characters, so a lone é is announced as 2.
	put_u32(uint32_t(cs.length()));
	put_data(reinterpret_cast<const uint8_t *>(cs.char_ptr()), cs.length());
}

void StreamPeer::put_var(const Variant &p_variant, bool p_full_objects) {
	int len = 0;
	Vector<uint8_t> buf;
	// The first pass has no buffer and only measures the length; the second, below, fills the
	// buffer. Sizing it before the prefix is written means a failed allocation sends nothing.
	encode_variant(p_variant, nullptr, len, p_full_objects);
	if (buf.resize(len) != OK) {
		return;
	}
	put_32(len);
	encode_variant(p_variant, buf.ptrw(), len, p_full_objects);
	put_data(buf.ptr(), buf.size());
}

uint8_t StreamPeer::get_u8() {
	return uint8_t(_get_bytes(1));
}

int8_t StreamPeer::get_8() {
	return int8_t(_get_bytes(1));
}

uint16_t StreamPeer::get_u16() {
	return uint16_t(_get_bytes(2));
}

int16_t StreamPeer::get_16() {
	return int16_t(_get_bytes(2));
}

uint32_t StreamPeer::get_u32() {
	return uint32_t(_get_bytes(4));
}

int32_t StreamPeer::get_32() {
	return int32_t(_get_bytes(4));
}

uint64_t StreamPeer::get_u64() {
	return _get_bytes(8);
}

int64_t StreamPeer::get_64() {
	return int64_t(_get_bytes(8));
}

float StreamPeer::get_float() {
	const uint32_t bits = uint32_t(_get_bytes(4));
	float value;
	memcpy(&value, &bits, 4);
	return value;
}

double StreamPeer::get_double() {
	const uint64_t bits = _get_bytes(8);
	double value;
	memcpy(&value, &bits, 8);
	return value;
}

// Reads the count into the buffer in pieces of at most 64 KiB, so that a
// count taken from the stream never allocates more than arrives.
static Error read_bounded(StreamPeer *p_peer, int p_bytes, Vector<uint8_t> &r_buf) {
	static const int PIECE = 65536;
	int done = 0;
	while (done < p_bytes) {
		// A count of 150000 is read as 65536, 65536 and 18928 bytes. A count of 0 skips the loop
		// and gives OK with an empty buffer.
		const int piece = MIN(PIECE, p_bytes - done);
		Error err = r_buf.resize(done + piece);
		if (err == OK) {
			// The pointer is fetched again for each piece because the resize may have moved the
			// buffer.
			err = p_peer->get_data(r_buf.ptrw() + done, piece);
		}
		if (err != OK) {
			return err;
		}
		done += piece;
	}
	return OK;
}

String StreamPeer::get_string(int p_bytes) {
	// A negative argument, the default, means the length comes first in the stream, as put_string
	// writes it. An explicit count reads no prefix.
	if (p_bytes < 0) {
		p_bytes = get_32();
	}
	// Tested again because the prefix itself may be negative: a length with its top bit set turns
	// negative when read as a signed number.
	if (p_bytes < 0) {
		report_error("get_string", STREAM_PEER_FILE, __LINE__, "Condition \"p_bytes < 0\" is true. Returned: String()");
		return String();
	}
	Vector<uint8_t> buf;
	const Error err = read_bounded(this, p_bytes, buf);
	if (err != OK) {
		report_error("get_string", STREAM_PEER_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: String()");
		return String();
	}
	// The text stops at the first zero byte; each byte is one character.
	const uint8_t *r = buf.ptr();
	int len = 0;
	// With the bytes 'A', 0, 'B' and a count of 3 the text is "A", yet all three bytes have been
	// taken from the stream.
	while (len < p_bytes && r[len]) {
		len++;
	}
	String text;
	// The extra element holds the terminating zero that String keeps in its storage.
	if (len > 0 && text.resize(len + 1) == OK) {
		CharType *w = text.ptrw();
		for (int i = 0; i < len; i++) {
			w[i] = CharType(r[i]);
		}
		w[len] = 0;
	}
	return text;
}

// Follows the same length rules as get_string, but the count is in bytes and the decoder turns
// them into characters.
String StreamPeer::get_utf8_string(int p_bytes) {
	if (p_bytes < 0) {
		p_bytes = get_32();
	}
	if (p_bytes < 0) {
		report_error("get_utf8_string", STREAM_PEER_FILE, __LINE__, "Condition \"p_bytes < 0\" is true. Returned: String()");
		return String();
	}
	Vector<uint8_t> buf;
	const Error err = read_bounded(this, p_bytes, buf);
	if (err != OK) {
		report_error("get_utf8_string", STREAM_PEER_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: String()");
		return String();
	}
	String text;
	if (p_bytes > 0) {
		text.decode_utf8(reinterpret_cast<const char *>(buf.ptr()), p_bytes);
	}
	return text;
}

Variant StreamPeer::get_var(bool p_allow_objects) {
	const int len = get_32();
	Vector<uint8_t> buf;
	// A negative length is refused before any more bytes are read. Otherwise the whole block is
	// consumed before decoding, so a failed decode leaves the stream just after this value.
	Error err = len < 0 ? ERR_INVALID_DATA : read_bounded(this, len, buf);
	if (err != OK) {
		report_error("get_var", STREAM_PEER_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: Variant()");
		return Variant();
	}
	Variant ret;
	err = decode_variant(ret, buf.ptr(), len, nullptr, p_allow_objects);
	if (err != OK) {
		report_error("get_var", STREAM_PEER_FILE, __LINE__, "Condition \"err != OK\" is true. Returned: Variant()");
		return Variant();
	}
	return ret;
}

void StreamPeer::register_bindings() {
	// The four raw transfers are bound through their underscored wrappers, since a script can't
	// pass a pointer or receive an output parameter.
	ClassDB::bind_native_method("put_data", &StreamPeer::_put_data);
	ClassDB::bind_native_method("put_partial_data", &StreamPeer::_put_partial_data);
	ClassDB::bind_native_method("get_data", &StreamPeer::_get_data);
	ClassDB::bind_native_method("get_partial_data", &StreamPeer::_get_partial_data);
	ClassDB::bind_native_method("get_available_bytes", &StreamPeer::get_available_bytes);
	ClassDB::bind_native_method("set_big_endian", &StreamPeer::set_big_endian);
	ClassDB::bind_native_method("is_big_endian_enabled", &StreamPeer::is_big_endian_enabled);
	ClassDB::bind_native_method("put_8", &StreamPeer::put_8);
	ClassDB::bind_native_method("put_u8", &StreamPeer::put_u8);
	ClassDB::bind_native_method("put_16", &StreamPeer::put_16);
	ClassDB::bind_native_method("put_u16", &StreamPeer::put_u16);
	ClassDB::bind_native_method("put_32", &StreamPeer::put_32);
	ClassDB::bind_native_method("put_u32", &StreamPeer::put_u32);
	ClassDB::bind_native_method("put_64", &StreamPeer::put_64);
	ClassDB::bind_native_method("put_u64", &StreamPeer::put_u64);
	ClassDB::bind_native_method("put_float", &StreamPeer::put_float);
	ClassDB::bind_native_method("put_double", &StreamPeer::put_double);
	ClassDB::bind_native_method("put_string", &StreamPeer::put_string);
	ClassDB::bind_native_method("put_utf8_string", &StreamPeer::put_utf8_string);
	ClassDB::bind_native_method("put_var", &StreamPeer::put_var, false);
	ClassDB::bind_native_method("get_8", &StreamPeer::get_8);
	ClassDB::bind_native_method("get_u8", &StreamPeer::get_u8);
	ClassDB::bind_native_method("get_16", &StreamPeer::get_16);
	ClassDB::bind_native_method("get_u16", &StreamPeer::get_u16);
	ClassDB::bind_native_method("get_32", &StreamPeer::get_32);
	ClassDB::bind_native_method("get_u32", &StreamPeer::get_u32);
	ClassDB::bind_native_method("get_64", &StreamPeer::get_64);
	ClassDB::bind_native_method("get_u64", &StreamPeer::get_u64);
	ClassDB::bind_native_method("get_float", &StreamPeer::get_float);
	ClassDB::bind_native_method("get_double", &StreamPeer::get_double);
	// The default of -1 makes a call without arguments read the length prefix.
	ClassDB::bind_native_method("get_string", &StreamPeer::get_string, -1);
	ClassDB::bind_native_method("get_utf8_string", &StreamPeer::get_utf8_string, -1);
	ClassDB::bind_native_method("get_var", &StreamPeer::get_var, false);
	ClassDB::add_property("StreamPeer", PropertyInfo(Variant::BOOL, "big_endian"), "set_big_endian", "is_big_endian_enabled");
}

Error StreamPeerBuffer::put_data(const uint8_t *p_data, int p_bytes) {
	if (p_bytes <= 0) {
		return OK;
	}
	// Written as a subtraction because position + p_bytes could overflow int. At position
	// 2147483640 a write of 10 is refused, as 2147483640 exceeds 2147483637.
	ERR_FAIL_COND_V(position > INT32_MAX - p_bytes, ERR_OUT_OF_MEMORY);
	// Overwrites what lies at the position and grows only for the rest: 5 bytes written at
	// position 2 of a 4-byte array leave size and position at 7.
	if (position + p_bytes > data.size()) {
		data.resize(position + p_bytes);
		ERR_FAIL_COND_V(data.size() != position + p_bytes, ERR_OUT_OF_MEMORY);
	}
	PoolVector<uint8_t>::Write w = data.write();
	memcpy(&w[position], p_data, p_bytes);
	position += p_bytes;
	return OK;
}

Error StreamPeerBuffer::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	// Memory takes the whole block in one go, so the full count is reported and the error code
	// tells whether it was stored.
	r_sent = p_bytes;
	return put_data(p_data, p_bytes);
}

// All or error, but a short read still consumes: asking for 4 bytes at position 3 of 5 copies 2,
// moves the position to 5 and returns ERR_INVALID_PARAMETER.
Error StreamPeerBuffer::get_data(uint8_t *p_buffer, int p_bytes) {
	int received = 0;
	get_partial_data(p_buffer, p_bytes, received);
	return received == p_bytes ? OK : ERR_INVALID_PARAMETER;
}

Error StreamPeerBuffer::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	// A negative count or a position past the end delivers nothing.
	const int64_t left = int64_t(data.size()) - position;
	if (p_bytes <= 0 || left <= 0) {
		r_received = 0;
		return OK;
	}
	// Clamped to what is left, so the cast back to int can't lose bits. The result is OK even for
	// a short read; callers must look at r_received.
	r_received = p_bytes > left ? int(left) : p_bytes;
	PoolVector<uint8_t>::Read r = data.read();
	memcpy(p_buffer, r.ptr() + position, r_received);
	position += r_received;
	return OK;
}

int StreamPeerBuffer::get_available_bytes() const {
	return data.size() - position;
}

void StreamPeerBuffer::seek(int p_pos) {
	if (p_pos < 0) {
		report_error("seek", STREAM_PEER_FILE, __LINE__, "Condition \"p_pos < 0\" is true.");
		return;
	}
	// A position equal to the size is allowed, and that is where a write appends. A refused seek
	// keeps the old position.
	if (p_pos > data.size()) {
		report_error("seek", STREAM_PEER_FILE, __LINE__, "Condition \"p_pos > data.size()\" is true.");
		return;
	}
	position = p_pos;
}

// Leaves the position alone, so shrinking can put it past the end; reads then deliver nothing
// until a seek or a write moves on.
void StreamPeerBuffer::resize(int p_size) {
	data.resize(p_size);
}

void StreamPeerBuffer::set_data_array(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	position = 0;
}

void StreamPeerBuffer::clear() {
	data.resize(0);
	position = 0;
}

// Carries over the bytes only: the copy starts at position 0 with the default little-endian order.
Ref<StreamPeerBuffer> StreamPeerBuffer::duplicate() const {
	Ref<StreamPeerBuffer> spb;
	spb.instance();
	spb->data = data;
	return spb;
}

void StreamPeerBuffer::register_bindings() {
	ClassDB::bind_native_method("seek", &StreamPeerBuffer::seek);
	ClassDB::bind_native_method("get_size", &StreamPeerBuffer::get_size);
	ClassDB::bind_native_method("get_position", &StreamPeerBuffer::get_position);
	ClassDB::bind_native_method("resize", &StreamPeerBuffer::resize);
	ClassDB::bind_native_method("set_data_array", &StreamPeerBuffer::set_data_array);
	ClassDB::bind_native_method("get_data_array", &StreamPeerBuffer::get_data_array);
	ClassDB::bind_native_method("clear", &StreamPeerBuffer::clear);
	ClassDB::bind_native_method("duplicate", &StreamPeerBuffer::duplicate);
	ClassDB::add_property("StreamPeerBuffer", PropertyInfo(Variant::POOL_BYTE_ARRAY, "data_array"), "set_data_array", "get_data_array");
}
