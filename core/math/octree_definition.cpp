/*
 * Creates an octree's octants one at a time and frees them again, either by climbing from an
 * emptied octant or by taking down the whole tree on destruction. Creation links parent and child
 * in both directions and raises the parent's child_count; the climb reads that count and the two
 * element lists to decide whether an octant is empty. octant_total follows each allocation and
 * deletion made here.
 */
#include "core/math/octree_definition.h"

#include "core/os/memory.h"

namespace {

const char *const OCTREE_FILE = "core/math/octree_definition";

} // namespace

// Deletes the children first, because their pointers are read from the octant being freed. The
// parent's slot and root are left as they are, so the destructor clears root itself.
void Octree::_delete_octant_tree(Octant *p_octant) {
	for (int i = 0; i < 8; i++) {
		if (p_octant->children[i]) {
			_delete_octant_tree(p_octant->children[i]);
		}
	}
	memdelete(p_octant);
	octant_total--;
}

Octree::Octant *Octree::create_octant(Octant *p_parent, int p_index) {
	if (!p_parent) {
		if (root) {
			report_error("create_octant", OCTREE_FILE, __LINE__, "Condition \"root\" is true. Returned: nullptr");
			return nullptr;
		}
	} else {
		if (p_index < 0 || p_index >= 8) {
			report_index_error("create_octant", OCTREE_FILE, __LINE__, p_index, 8, "p_index", "8");
			return nullptr;
		}
		if (p_parent->children[p_index]) {
			report_error("create_octant", OCTREE_FILE, __LINE__, "Condition \"p_parent->children[p_index]\" is true. Returned: nullptr");
			return nullptr;
		}
	}

	Octant *octant = memnew(Octant);
	ERR_FAIL_NULL_V(octant, nullptr);
	if (p_parent) {
		octant->parent = p_parent;
		octant->parent_index = p_index;
		p_parent->children[p_index] = octant;
		p_parent->child_count++;
	} else {
		root = octant;
	}
	octant_total++;
	return octant;
}

bool Octree::_remove_element_pair_and_remove_empty_octants(Element *p_element, Octant *p_octant, Octant *p_limit) {
	bool octant_removed = false;

	// A limit that is not an ancestor ends the walk above the root.
	while (p_octant) {
		if (p_octant == p_limit) {
			return octant_removed;
		}
		if (p_octant->child_count != 0 || !p_octant->element_list.empty() || !p_octant->pairable_list.empty()) {
			return octant_removed;
		}

		// Read before the octant is freed, since the climb goes on from here.
		Octant *parent = p_octant->parent;
		if (p_octant == root) {
			root = nullptr;
		} else {
			if (p_octant->parent_index < 0 || p_octant->parent_index >= 8) {
				report_index_error("_remove_element_pair_and_remove_empty_octants", OCTREE_FILE, __LINE__, p_octant->parent_index, 8, "p_octant->parent_index", "8");
				return octant_removed;
			}
			if (parent) {
				// With the slot cleared and the count lowered, the next turn can find the parent
				// empty too.
				parent->children[p_octant->parent_index] = nullptr;
				parent->child_count--;
			}
		}

		memdelete(p_octant);
		octant_total--;
		octant_removed = true;
		p_octant = parent;
	}
	return octant_removed;
}

Octree::~Octree() {
	if (root) {
		_delete_octant_tree(root);
		root = nullptr;
	}
}
