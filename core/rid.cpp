#include "core/rid.h"

// Ids are drawn by the conditional increment, so the counter starts above
// 0; the first id is 2.
SafeRefCount RID_OwnerBase::id_counter(1);

RID_Data::~RID_Data() {
}

void RID_OwnerBase::init_rid() {
	id_counter.init(1);
}
