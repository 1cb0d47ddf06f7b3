#pragma once

// The octree's octant records and the walk that deletes octants left empty
// after an element was taken out of one.

#include "core/list.h"

class Octree {
public:
	// An element stored in the tree; the octant lists hold it by pointer.
	struct Element;

	struct Octant {
		Octant *parent = nullptr;
		// Which of the parent's eight child slots holds this octant.
		int parent_index = -1;
		Octant *children[8] = { nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
		int child_count = 0;
		List<Element *> element_list;
		List<Element *> pairable_list;
	};

private:
	Octant *root = nullptr;
	int octant_total = 0;

	void _delete_octant_tree(Octant *p_octant);

public:
	_FORCE_INLINE_ Octant *get_root() const { return root; }
	_FORCE_INLINE_ int get_octant_total() const { return octant_total; }

	// Makes a new empty octant: the root when p_parent is null (the tree
	// must be empty), else the child in slot p_index of p_parent, which must
	// be free. Null after a report when the slot cannot take it.
	Octant *create_octant(Octant *p_parent, int p_index);

	// Walks from p_octant towards the root and deletes every octant that
	// holds no child and no element, stopping at p_limit (null walks up to
	// the root). True when at least one octant was deleted.
	bool _remove_element_pair_and_remove_empty_octants(Element *p_element, Octant *p_octant, Octant *p_limit = nullptr);

	Octree() {}
	Octree(const Octree &) = delete;
	Octree &operator=(const Octree &) = delete;
	~Octree();
};
