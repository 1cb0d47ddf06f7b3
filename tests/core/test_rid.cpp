/*
 * Exercises handles and the owners that issue them. A record goes into make_rid, a handle comes
 * out, and get, owns and free accept it through the owner that made it until it is freed. The
 * records stay with the test, and refused calls are checked through captured reports.
 */
#include "core/rid.h"

#include "core/os/memory.h"
#include "test_utils.h"

#include <gtest/gtest.h>

namespace {

struct Body : public RID_Data {
	int mass = 1;
};

struct Area : public RID_Data {};

TEST(RID, EmptyHandle) {
	RID empty;
	EXPECT_FALSE(empty.is_valid());
	EXPECT_EQ(empty.get_id(), 0u);
	EXPECT_EQ(empty, RID());
	RID_Owner<Body> owner;
	EXPECT_EQ(owner.get(empty), nullptr);
	EXPECT_FALSE(owner.owns(empty));
}

TEST(RID, OwnersMakeRecogniseAndFreeTheirHandles) {
	RID_Owner<Body> body_owner;
	RID_Owner<Area> area_owner;
	Body *body = memnew(Body);
	Area *area = memnew(Area);
	RID body_rid = body_owner.make_rid(body);
	RID area_rid = area_owner.make_rid(area);

	EXPECT_TRUE(body_rid.is_valid());
	EXPECT_NE(body_rid.get_id(), 0u);
	EXPECT_NE(body_rid.get_id(), area_rid.get_id());
	EXPECT_NE(body_rid, area_rid);
	EXPECT_EQ(body_owner.get(body_rid), body);
	EXPECT_TRUE(body_owner.owns(body_rid));
	// A handle of another owner is not looked up.
	EXPECT_EQ(body_owner.get(area_rid), nullptr);
	EXPECT_FALSE(body_owner.owns(area_rid));
	// Handles order by the address of the RID_Data base, hence the casts. Which address is lower
	// can vary between runs, so the two comparisons are matched against each other.
	EXPECT_EQ(body_rid < area_rid, static_cast<RID_Data *>(body) < static_cast<RID_Data *>(area));

	body_owner.free(body_rid);
	EXPECT_FALSE(body_owner.owns(body_rid));
	EXPECT_EQ(body_owner.get(body_rid), nullptr);

	// Freeing twice, or through the wrong owner, is refused.
	QuietReports quiet;
	ReportCapture capture;
	body_owner.free(body_rid);
	body_owner.free(area_rid);
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last().error, "Condition \"!_is_owner(p_rid)\" is true.");
	EXPECT_TRUE(area_owner.owns(area_rid));

	area_owner.free(area_rid);
	// Freeing the handles left the records alive, so they are deleted here.
	memdelete(body);
	memdelete(area);
}

TEST(RID, IdsIncreaseFromTheProcessWideCounter) {
	RID_Owner<Body> owner;
	Body first, second;
	RID a = owner.make_rid(&first);
	RID b = owner.make_rid(&second);
	// Holds because no other make_rid, from whatever owner, runs between the two calls.
	EXPECT_EQ(b.get_id(), a.get_id() + 1);
	owner.free(a);
	owner.free(b);
}

TEST(RID, NullRecordIsRefused) {
	QuietReports quiet;
	ReportCapture capture;
	RID_Owner<Body> owner;
	EXPECT_FALSE(owner.make_rid(nullptr).is_valid());
	ASSERT_EQ(capture.count(), 1u);
	EXPECT_EQ(capture.last().error, "Parameter \"p_data\" is null.");
}

} // namespace
