"""kivo.Router and the card's routing: crosspoints by name or number, both text forms, apply,
capture, connect and the refusals."""

import pytest

import kivo
from conftest import kivoctl


def test_router_by_names_and_numbers_and_its_texts():
    router = kivo.Router({"SDI Out 1": "FB 1 YUV"})
    router.add("FB 2", "FB 1 YUV")
    assert len(router) == 2
    assert ("SDI Out 1", "FB 1 YUV") in router and ("FB 2", "Black") not in router
    assert router.connections == {"FB 2": "FB 1 YUV", "SDI Out 1": "FB 1 YUV"}
    assert "SDI Out 1 <== FB 1 YUV" in router.summary()
    assert router.summary().startswith("2 routing entries:")
    source = router.source()
    assert source.count("device.Connect (") == 2
    assert "router.AddConnection (" in router.source(router_form=True)
    with pytest.raises(kivo.Error, match="already has a source"):
        router.add("FB 2", "Black")
    assert router.remove("FB 2", "FB 1 YUV") and len(router) == 1
    ids = router.ids
    assert kivo.Router(ids).ids == ids  # numbers work as names do
    with pytest.raises(kivo.Error, match="is a source"):
        router.add("FB 1 YUV", "Black")
    with pytest.raises(kivo.Error, match="no crosspoint named 'Nowhere'"):
        router.add("Nowhere", "Black")
    with pytest.raises(kivo.Error, match="no destination crosspoint 500"):
        router.add(500, "Black")
    names = kivo.crosspoints()
    assert "SDI Out 1" in names.values() and "Black" in kivo.crosspoints(outputs=True).values()


def test_apply_and_capture_round_trip_on_the_card(card):
    router = kivo.Router({"SDI Out 1": "FB 1 YUV", "FB 2": "FB 1 YUV"})
    card.apply(router)
    captured = card.route()
    assert captured.ids == router.ids
    assert "SDI Out 1 <== FB 1 YUV" in kivoctl("route", "show").stdout
    card.connect("SDI Out 2", "FB 2 YUV")
    assert ("SDI Out 2", "FB 2 YUV") in card.route()
    card.apply(kivo.Router({"SDI Out 3": "FB 1 YUV"}))  # replace clears the others
    assert len(card.route()) == 1
    card.apply(kivo.Router({"SDI Out 4": "FB 1 YUV"}), replace=False)
    assert len(card.route()) == 2
    card.clear_routes()
    assert len(card.route()) == 0


def test_connections_the_device_cannot_make_are_refused_before_any_write(card):
    card.connect("SDI Out 1", "FB 1 YUV")
    # A crosspoint without a select field, checked before the card is touched.
    no_field = 41
    with pytest.raises(kivo.Error, match="cannot be routed"):
        card.apply(kivo.Router({no_field: "Black", "SDI Out 2": "Black"}))
    assert card.route().ids == kivo.Router({"SDI Out 1": "FB 1 YUV"}).ids
