// Shared by the demo games: benchmark marks and the window title.
var Game = (function () {
  function mark(ev) {
    var url = '/bench/mark?ev=' + ev + '&t=' + Math.round(performance.now());
    try { fetch(url, { cache: 'no-store', keepalive: true }).catch(function () {}); }
    catch (e) { new Image().src = url; }
  }
  var id = document.body.getAttribute('data-game') || 'game';
  requestAnimationFrame(function () { requestAnimationFrame(function () { mark('game-firstframe-' + id); }); });
  window.addEventListener('load', function () { mark('game-load-' + id); });
  return {
    title: function (text) { document.title = text; },
    status: function (text) { document.getElementById('status').textContent = text; },
    // The launcher owns F5, F11 and Esc; the games never act on them or swallow them.
    reservedKey: function (e) { return e.key === 'F5' || e.key === 'F11' || e.key === 'Escape'; }
  };
})();
