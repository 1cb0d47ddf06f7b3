/*
 * Declares a poll-driven HTTP client: connect_to_host or set_connection supplies the stream, a
 * request is written to it, and poll moves status along until the caller can read the body. What
 * is known of a response stays in the object between calls: the head as lines and a code, the body
 * as a length, a chunked flag and counters of bytes left. Since these fields describe a single
 * response, a client carries one exchange at a time.
 */
#pragma once

// An HTTP/1.1 client over one stream peer (TCP, or TLS over TCP). Nothing
// blocks in resolution or connection: poll drives the status machine.
//
//     Ref<HTTPClient> http;
//     http.instance();
//     http->connect_to_host("127.0.0.1", 8080);
//     while (http->get_status() != HTTPClient::STATUS_CONNECTED) { http->poll(); }
//     http->request(HTTPClient::METHOD_GET, "/", Vector<String>());
//     while (http->get_status() == HTTPClient::STATUS_REQUESTING) { http->poll(); }
//     PoolByteArray body = http->read_response_body_chunk();

#include "core/dictionary.h"
#include "core/io/ip.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"

class HTTPClient : public Reference {
	OVCLASS(HTTPClient, Reference);

public:
	// The enumerators equal the numbers sent on the wire. get_response_code returns a plain int,
	// so a code with no enumerator here can still be reported; compare, don't assume a match.
	enum ResponseCode {
		RESPONSE_CONTINUE = 100,
		RESPONSE_SWITCHING_PROTOCOLS = 101,
		RESPONSE_PROCESSING = 102,
		RESPONSE_OK = 200,
		RESPONSE_CREATED = 201,
		RESPONSE_ACCEPTED = 202,
		RESPONSE_NON_AUTHORITATIVE_INFORMATION = 203,
		RESPONSE_NO_CONTENT = 204,
		RESPONSE_RESET_CONTENT = 205,
		RESPONSE_PARTIAL_CONTENT = 206,
		RESPONSE_MULTI_STATUS = 207,
		RESPONSE_ALREADY_REPORTED = 208,
		RESPONSE_IM_USED = 226,
		RESPONSE_MULTIPLE_CHOICES = 300,
		RESPONSE_MOVED_PERMANENTLY = 301,
		RESPONSE_FOUND = 302,
		RESPONSE_SEE_OTHER = 303,
		RESPONSE_NOT_MODIFIED = 304,
		RESPONSE_USE_PROXY = 305,
		RESPONSE_SWITCH_PROXY = 306,
		RESPONSE_TEMPORARY_REDIRECT = 307,
		RESPONSE_PERMANENT_REDIRECT = 308,
		RESPONSE_BAD_REQUEST = 400,
		RESPONSE_UNAUTHORIZED = 401,
		RESPONSE_PAYMENT_REQUIRED = 402,
		RESPONSE_FORBIDDEN = 403,
		RESPONSE_NOT_FOUND = 404,
		RESPONSE_METHOD_NOT_ALLOWED = 405,
		RESPONSE_NOT_ACCEPTABLE = 406,
		RESPONSE_PROXY_AUTHENTICATION_REQUIRED = 407,
		RESPONSE_REQUEST_TIMEOUT = 408,
		RESPONSE_CONFLICT = 409,
		RESPONSE_GONE = 410,
		RESPONSE_LENGTH_REQUIRED = 411,
		RESPONSE_PRECONDITION_FAILED = 412,
		RESPONSE_REQUEST_ENTITY_TOO_LARGE = 413,
		RESPONSE_REQUEST_URI_TOO_LONG = 414,
		RESPONSE_UNSUPPORTED_MEDIA_TYPE = 415,
		RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE = 416,
		RESPONSE_EXPECTATION_FAILED = 417,
		RESPONSE_IM_A_TEAPOT = 418,
		RESPONSE_MISDIRECTED_REQUEST = 421,
		RESPONSE_UNPROCESSABLE_ENTITY = 422,
		RESPONSE_LOCKED = 423,
		RESPONSE_FAILED_DEPENDENCY = 424,
		RESPONSE_UPGRADE_REQUIRED = 426,
		RESPONSE_PRECONDITION_REQUIRED = 428,
		RESPONSE_TOO_MANY_REQUESTS = 429,
		RESPONSE_REQUEST_HEADER_FIELDS_TOO_LARGE = 431,
		RESPONSE_UNAVAILABLE_FOR_LEGAL_REASONS = 451,
		RESPONSE_INTERNAL_SERVER_ERROR = 500,
		RESPONSE_NOT_IMPLEMENTED = 501,
		RESPONSE_BAD_GATEWAY = 502,
		RESPONSE_SERVICE_UNAVAILABLE = 503,
		RESPONSE_GATEWAY_TIMEOUT = 504,
		RESPONSE_HTTP_VERSION_NOT_SUPPORTED = 505,
		RESPONSE_VARIANT_ALSO_NEGOTIATES = 506,
		RESPONSE_INSUFFICIENT_STORAGE = 507,
		RESPONSE_LOOP_DETECTED = 508,
		RESPONSE_NOT_EXTENDED = 510,
		RESPONSE_NETWORK_AUTH_REQUIRED = 511,
	};

	enum Method {
		METHOD_GET,
		METHOD_HEAD,
		METHOD_POST,
		METHOD_PUT,
		METHOD_DELETE,
		METHOD_OPTIONS,
		METHOD_TRACE,
		METHOD_CONNECT,
		METHOD_PATCH,
		// Not a method but the count of them, 9 here, which sizes _methods. Add a new method
		// before it and give the table an entry too, or the last pointer there is null.
		METHOD_MAX,
	};

	// Callers loop on these values, so a state that poll cannot leave would hang a loop that waits
	// for just one of them. The failure states are separate from STATUS_DISCONNECTED, which lets a
	// caller tell why a connection attempt ended.
	enum Status {
		STATUS_DISCONNECTED,
		STATUS_RESOLVING,
		STATUS_CANT_RESOLVE,
		STATUS_CONNECTING,
		STATUS_CANT_CONNECT,
		STATUS_CONNECTED,
		STATUS_REQUESTING,
		STATUS_BODY,
		STATUS_CONNECTION_ERROR,
		STATUS_SSL_HANDSHAKE_ERROR,
	};

private:
	enum {
		HOST_MIN_LEN = 4,
		// Longest response head taken; a longer one is a connection error.
		MAX_HEAD_SIZE = 1024 * 1024,
	};

	static const char *_methods[METHOD_MAX];

	Status status = STATUS_DISCONNECTED;
	// A queued lookup holds a slot in IP until erase_resolve_item is called. Erase it before
	// dropping or overwriting this id, or the slot stays taken.
	IP::ResolverID resolving = IP::RESOLVER_INVALID_ID;
	// -1 means no port, as in the default of connect_to_host.
	int target_port = -1;
	String conn_host;
	bool tls_enabled = false;
	bool verify_host_name = true;
	bool blocking_mode_enabled = false;
	bool tls_handshake_started = false;
	// Has to outlive the request: the answer to HEAD may announce a Content-Length yet carries no
	// body, so the headers alone cannot tell whether bytes follow.
	bool last_request_was_head = false;

	Vector<uint8_t> header_bytes;
	// In chunked coding a hexadecimal size line precedes the data: "1A" announces 26 bytes, then a
	// line break. A chunk of size 0 ends the data, and optional trailer lines may follow up to an
	// empty line.
	bool response_chunked = false;
	Vector<uint8_t> chunk_buffer;
	int chunk_bytes_left = 0;
	bool in_trailer = false;
	// -1 is an unknown length, which is different from 0, an empty body. The getter hands it out
	// unchanged, so test the sign before sizing a buffer by it.
	int response_body_length = -1;
	int body_bytes_left = 0;
	// For a response with neither a length nor chunked coding, the end of the connection is the
	// end of the body.
	bool body_until_close = false;

	Ref<StreamPeerTCP> tcp_peer;
	// Typed as the base class so that plain TCP, TLS or a stream given to set_connection fits.
	// get_connection shares this same stream: bytes a caller reads from it are lost to the client.
	Ref<StreamPeer> connection;

	int response_code = 0;
	Vector<String> response_header_lines;
	int read_chunk_size = 65536;

	Error _read_head();
	Error _write_request(Method p_method, const String &p_url, const Vector<String> &p_headers, const uint8_t *p_body, int p_body_size, const char *p_function);
	// The underscored variants mirror the public calls with pool arrays in place of Vector and
	// List.
	PoolStringArray _get_response_headers();
	Error _request_raw(Method p_method, const String &p_url, const PoolStringArray &p_headers, const PoolByteArray &p_body);
	Error _request(Method p_method, const String &p_url, const PoolStringArray &p_headers, const String &p_body);

protected:
	static void register_bindings();

public:
	Error connect_to_host(const String &p_host, int p_port = -1, bool p_tls = false, bool p_verify_host = true);
	void set_connection(const Ref<StreamPeer> &p_connection);
	Ref<StreamPeer> get_connection() const { return connection; }

	Error request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body);
	Error request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body = String());

	void close();

	// Judged by the stored header lines, not by status or response_code.
	bool has_response() const { return response_header_lines.size() > 0; }
	bool is_response_chunked() const { return response_chunked; }
	int get_response_code() const { return response_code; }
	Error get_response_headers(List<String> *r_response);
	Dictionary get_response_headers_as_dictionary();
	int get_response_body_length() const { return response_body_length; }

	PoolByteArray read_response_body_chunk();

	// Just stores the flag; nothing is done to an open connection here.
	void set_blocking_mode(bool p_enable) { blocking_mode_enabled = p_enable; }
	bool is_blocking_mode_enabled() const { return blocking_mode_enabled; }

	Status get_status() const { return status; }
	Error poll();

	void set_read_chunk_size(int p_size);
	int get_read_chunk_size() const { return read_chunk_size; }

	// The one read primitive: partial, or looping until the count in
	// blocking mode.
	Error read_http_bytes(uint8_t *p_buffer, int p_bytes, int &r_received);

	String query_string_from_dict(const Dictionary &p_dict);
	// Takes the method because the form of a valid target depends on it: CONNECT names host:port,
	// OPTIONS may use "*", and the others normally use a path starting with "/".
	bool _check_request_url(Method p_method, const String &p_url) const;

	HTTPClient();
	~HTTPClient();
};
