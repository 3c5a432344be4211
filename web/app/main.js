// Page entry; the editor is wired here as its modules land.
document.title = 'ルミヴェクス NIVO';
