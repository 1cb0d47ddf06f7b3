/*
 * Checks IP's host name lookup, its answer cache, its background queue and its interface lists,
 * without touching the network. TableIP replaces the platform lookup with a fixed table and counts
 * how often it is asked, so a cache hit shows as an unchanged count. Blocking calls give the
 * address directly. Queued calls give a slot id that is polled for a status, read and later
 * erased. Tests that go through call() cover the methods as scripts see them.
 */
#include "core/io/ip.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A resolver with a fixed answer table that counts its platform lookups.
class TableIP : public IP {
	OVCLASS(TableIP, IP);

protected:
	// good.test has one answer for IPv6 and another for the remaining types, so the address shows
	// which type was asked for. Other names give an invalid address, which the resolver treats as
	// a failed lookup.
	IP_Address _resolve_hostname(const String &p_hostname, IP::Type p_type) override {
		lookups++;
		if (p_hostname == "good.test") {
			return IP_Address(p_type == TYPE_IPV6 ? "::5" : "10.0.0.5");
		}
		return IP_Address();
	}

public:
	// Atomic because queued lookups run in the background while the test reads the count.
	std::atomic<int> lookups{ 0 };

	void get_local_interfaces(Map<String, LocalInterface> *r_interfaces) const override {
		LocalInterface lo;
		lo.name = "lo";
		lo.friendly_name = "lo";
		lo.index = "1";
		lo.addresses.push_back(IP_Address("127.0.0.1"));
		lo.addresses.push_back(IP_Address("::1"));
		r_interfaces->insert("lo", lo);
		LocalInterface eth;
		eth.name = "eth0";
		eth.friendly_name = "eth0";
		eth.index = "2";
		eth.addresses.push_back(IP_Address("192.168.1.2"));
		r_interfaces->insert("eth0", eth);
	}
};

// Returns the first status other than WAITING, failures and empty slots included. Getting WAITING
// back means that about two seconds of polling were not enough.
IP::ResolverStatus wait_resolved(IP *p_ip, int p_id) {
	for (int i = 0; i < 2000; i++) {
		const IP::ResolverStatus status = p_ip->get_resolve_item_status(p_id);
		if (status != IP::RESOLVER_STATUS_WAITING) {
			return status;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return IP::RESOLVER_STATUS_WAITING;
}

class IPTest : public testing::Test {
protected:
	TableIP *ip = nullptr;
	void SetUp() override {
		ClassDB::register_virtual_class<TableIP>();
		ip = memnew(TableIP);
	}
	void TearDown() override { memdelete(ip); }
};

} // namespace

TEST_F(IPTest, BlockingLookupCachesOnlyValidAnswers) {
	QuietReports quiet;
	EXPECT_EQ(String(ip->resolve_hostname("good.test", IP::TYPE_IPV4)), "10.0.0.5");
	EXPECT_EQ(String(ip->resolve_hostname("good.test", IP::TYPE_IPV4)), "10.0.0.5");
	EXPECT_EQ(ip->lookups, 1);
	// Another type is another entry.
	ip->resolve_hostname("good.test", IP::TYPE_ANY);
	EXPECT_EQ(ip->lookups, 2);
	// A failed answer is looked up again every time.
	EXPECT_FALSE(ip->resolve_hostname("bad.test").is_valid());
	EXPECT_FALSE(ip->resolve_hostname("bad.test").is_valid());
	// Two failed lookups raise the count from 2 to 4, since neither was answered from the cache.
	EXPECT_EQ(ip->lookups, 4);

	// Clearing another host leaves this one cached, so the count stays at 4. Clearing good.test
	// drops its entries for both types, which costs two new lookups and makes 6.
	ip->clear_cache("other.test");
	ip->resolve_hostname("good.test", IP::TYPE_IPV4);
	EXPECT_EQ(ip->lookups, 4);
	ip->clear_cache("good.test");
	ip->resolve_hostname("good.test", IP::TYPE_IPV4);
	ip->resolve_hostname("good.test", IP::TYPE_ANY);
	EXPECT_EQ(ip->lookups, 6);
	ip->clear_cache();
	ip->resolve_hostname("good.test", IP::TYPE_ANY);
	EXPECT_EQ(ip->lookups, 7);
}

TEST_F(IPTest, QueueResolvesInTheBackground) {
	QuietReports quiet;
	const int good = ip->resolve_hostname_queue_item("good.test", IP::TYPE_IPV6);
	const int bad = ip->resolve_hostname_queue_item("bad.test");
	// Ids are slot numbers handed out from 0, not running numbers.
	EXPECT_EQ(good, 0);
	EXPECT_EQ(bad, 1);
	EXPECT_EQ(wait_resolved(ip, good), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(wait_resolved(ip, bad), IP::RESOLVER_STATUS_ERROR);
	// The address converts to text with its zero groups written out, not in the short "::5" form
	// of the table.
	EXPECT_EQ(String(ip->get_resolve_item_address(good)), "0:0:0:0:0:0:0:5");

	ReportCapture capture;
	// An item that ended in an error gives an invalid address and one report, so callers should
	// check the status first.
	EXPECT_FALSE(ip->get_resolve_item_address(bad).is_valid());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Resolve of 'bad.test'' didn't complete yet.");

	// A cached answer is DONE at once.
	const int cached = ip->resolve_hostname_queue_item("good.test", IP::TYPE_IPV6);
	EXPECT_EQ(ip->get_resolve_item_status(cached), IP::RESOLVER_STATUS_DONE);

	ip->erase_resolve_item(good);
	// After erasing, the slot is empty; asking for its status gives NONE and also leaves a report.
	EXPECT_EQ(ip->get_resolve_item_status(good), IP::RESOLVER_STATUS_NONE);
	EXPECT_TRUE(capture.has_error("Condition status == IP::RESOLVER_STATUS_NONE"));
}

TEST_F(IPTest, QueueHoldsThirtyTwoSlots) {
	QuietReports quiet;
	ip->resolve_hostname("good.test", IP::TYPE_ANY);
	// No item is erased in this loop, so each keeps its slot even when already resolved, and the
	// ids run from 0 to 31.
	for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
		EXPECT_EQ(ip->resolve_hostname_queue_item("good.test"), i);
	}
	ReportCapture capture;
	// With all 32 slots held, one more query is refused with a warning rather than an error, and
	// no id is given.
	EXPECT_EQ(ip->resolve_hostname_queue_item("good.test"), IP::RESOLVER_INVALID_ID);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Out of resolver queries");
	EXPECT_EQ(capture.last().kind, ERROR_KIND_WARNING);
	ip->erase_resolve_item(5);
	// Slot 5 is the only free one, so the next query must get it.
	EXPECT_EQ(ip->resolve_hostname_queue_item("good.test"), 5);
}

TEST_F(IPTest, BadIdsReportIndexErrors) {
	QuietReports quiet;
	ReportCapture capture;
	// 32 is the first id past the end. Bad ids are refused with a report and a neutral answer,
	// also when negative.
	EXPECT_EQ(ip->get_resolve_item_status(32), IP::RESOLVER_STATUS_NONE);
	EXPECT_FALSE(ip->get_resolve_item_address(-1).is_valid());
	ip->erase_resolve_item(40);
	ASSERT_EQ(capture.count(), 3u);
	EXPECT_EQ(capture.reports[0].error, "Index p_id = 32 is out of bounds (IP::RESOLVER_MAX_QUERIES = 32).");
	EXPECT_EQ(capture.reports[1].function, "get_resolve_item_address");
	EXPECT_EQ(capture.reports[2].function, "erase_resolve_item");
}

TEST_F(IPTest, InterfacesListInDescendingNameOrder) {
	// Through call() the map of interfaces arrives as an array of dictionaries.
	Array interfaces = ip->call("get_local_interfaces");
	ASSERT_EQ(interfaces.size(), 2);
	Dictionary first = interfaces[0];
	EXPECT_EQ(String(first["name"]), "lo");
	EXPECT_EQ(first["index"].get_type(), Variant::STRING);
	Array lo_addresses = first["addresses"];
	ASSERT_EQ(lo_addresses.size(), 2);
	// The loopback addresses come out in the reverse of the order in which TableIP added them.
	EXPECT_EQ(String(lo_addresses[0]), "0:0:0:0:0:0:0:1");
	EXPECT_EQ(String(Dictionary(interfaces[1])["name"]), "eth0");

	Array addresses = ip->call("get_local_addresses");
	ASSERT_EQ(addresses.size(), 3);
	EXPECT_EQ(String(addresses[0]), "0:0:0:0:0:0:0:1");
	EXPECT_EQ(String(addresses[1]), "127.0.0.1");
	EXPECT_EQ(String(addresses[2]), "192.168.1.2");
}

TEST_F(IPTest, ScriptInterface) {
	EXPECT_EQ(String(ip->call("resolve_hostname", "good.test")), "10.0.0.5");
	EXPECT_EQ(int(ip->call("resolve_hostname_queue_item", "good.test", 3)), 0);
	// DONE is expected without waiting. This rests on the blocking call above having cached
	// good.test under the type passed here as 3.
	EXPECT_EQ(int(ip->call("get_resolve_item_status", 0)), IP::RESOLVER_STATUS_DONE);
	bool valid = false;
	EXPECT_EQ(ClassDB::get_integer_constant("IP", "RESOLVER_INVALID_ID", &valid), -1);
	EXPECT_TRUE(valid);
}

TEST_F(IPTest, CreateRefusesASecondSingleton) {
	QuietReports quiet;
	ReportCapture capture;
	// The fixture's TableIP already fills the singleton, so create() reports and returns null;
	// there is nothing for the test to free.
	EXPECT_EQ(IP::create(), nullptr);
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Condition \"singleton\" is true. Returned: nullptr");
}
